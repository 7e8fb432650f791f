// The popup's own part, after the page's script: the video's link opens in
// a tab (the popup would close on following it), and the page fits the
// popup's width.
document.getElementById('link').target = '_blank';
document.documentElement.classList.add('popup');
