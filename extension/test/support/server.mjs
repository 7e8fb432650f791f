// The loopback server the browser tests and the benchmark load pages from:
// HTTPS on 127.0.0.1 with a certificate made for the run (openssl), for the
// site's host names and the test's own, which the browser maps here
// (browser.mjs); and plain HTTP on another port for one more host, a site
// without https. Every page comes with a strict Content-Security-Policy (no
// script at all; with ?csp=strict no style either), so what the extension
// does in a page owes nothing to the page's policy. Each request is recorded.
import { execFileSync } from 'node:child_process';
import { X509Certificate, createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** The host names the server answers for: the site's, and others. */
export const siteHosts = ['www.bilibili.com', 'm.bilibili.com'];
export const otherHosts = ['news.example.test', 'plain.example.test'];
export const insecureHost = 'insecure.example.test';
const hosts = [...siteHosts, ...otherHosts];

const pageDir = new URL('../pages/', import.meta.url);
const page = (name) => readFileSync(new URL(name, pageDir), 'utf8');
const pages = {
  video: page('video.html'),
  mobile: page('video-mobile.html'),
  untitled: page('video-untitled.html'),
  article: page('article.html'),
};
const policies = {
  usual: "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'",
  strict: "default-src 'none'",
};

// A list of video cards, each a cover link and a title link to the same
// video: ids[i] is the i-th card's id as its links have it.
function videoList(ids) {
  const cards = ids.map((id, index) => `<li class="video-card"><a class="cover" href="/video/${id}/" aria-label="封面 ${index + 1}"></a>`
    + `<a class="title" href="https://www.bilibili.com/video/${id}/?from=list">第 ${index + 1} 个视频的标题</a></li>`).join('\n');
  return `<style>.video-card { display: flex; gap: 0.5rem; } .cover { width: 4rem; height: 2rem; background: #ccc; }</style>
<ul class="video-list">
${cards}
</ul>`;
}

function listPage(list) {
  return `<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>视频列表 - 测试页</title></head>
<body><!-- A list of videos written for the tests. -->
<h2>视频列表</h2>
${list}
</body></html>`;
}

/**
 * Starts the server. listIds(count) gives the ids of /list?n=count, and of
 * the list a video page has below it with ?links=count.
 * Returns { port, spki, hosts, insecure: { host, port }, requests, close }:
 * `hosts` are served over https on `port`.
 */
export async function startServer({ listIds }) {
  const work = mkdtempSync(join(tmpdir(), 'bvid-extension-tls-'));
  const keyPath = join(work, 'key.pem');
  const certPath = join(work, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', keyPath, '-out', certPath, '-days', '2', '-subj', '/CN=bvid extension tests',
    '-addext', `subjectAltName=${hosts.map((host) => `DNS:${host}`).join(',')}`], { stdio: 'ignore' });
  const key = readFileSync(keyPath);
  const cert = readFileSync(certPath);
  rmSync(work, { recursive: true, force: true });
  // The hash of the certificate's public key: the browser trusts this key
  // alone (--ignore-certificate-errors-spki-list), not any certificate.
  const spki = createHash('sha256').update(new X509Certificate(cert).publicKey.export({ type: 'spki', format: 'der' }))
    .digest('base64');

  const requests = [];
  const lists = new Map();
  const listOf = (count) => {
    if (!lists.has(count)) lists.set(count, videoList(listIds(count)));
    return lists.get(count);
  };
  const respond = (request, response) => {
    const url = new URL(request.url, `${request.socket.encrypted ? 'https' : 'http'}://${request.headers.host}`);
    requests.push(`${url.host}${url.pathname}${url.search}`);
    let body = null;
    if (url.pathname.startsWith('/video/')) {
      body = url.hostname === 'm.bilibili.com' ? pages.mobile
        : url.searchParams.get('shape') === 'untitled' ? pages.untitled : pages.video;
      if (url.searchParams.has('links')) body = body.replace('</body>', `${listOf(Number(url.searchParams.get('links')))}\n</body>`);
    } else if (url.pathname === '/list') {
      body = listPage(listOf(Number(url.searchParams.get('n') ?? 1000)));
    } else if (url.pathname === '/article') {
      body = pages.article;
    }
    response.writeHead(body === null ? 404 : 200, {
      'content-type': 'text/html; charset=utf-8',
      'content-security-policy': url.searchParams.get('csp') === 'strict' ? policies.strict : policies.usual,
      'cache-control': 'no-store',
    });
    response.end(body ?? 'not found');
  };
  const servers = [createServer({ key, cert }, respond), createHttpServer(respond)];
  await Promise.all(servers.map((server) => new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))));
  return {
    port: servers[0].address().port,
    spki,
    hosts,
    insecure: { host: insecureHost, port: servers[1].address().port },
    requests,
    close: () => Promise.all(servers.map((server) => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }))),
  };
}
