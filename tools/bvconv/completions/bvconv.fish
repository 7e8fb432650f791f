# fish completion for bvconv. Line mode's arguments are ids, so file names
# are offered only once a mode that reads files is on the command line.

function __bvconv_reads_files
    for word in (commandline -opc)
        switch $word
            case --text -i --in-place -o --extract --field '--field=*'
                return 0
        end
    end
    return 1
end

complete -c bvconv -f
complete -c bvconv -n __bvconv_reads_files -F
complete -c bvconv -l text -d 'rewrite running text from each FILE to standard output'
complete -c bvconv -s i -l in-place -d 'rewrite each FILE where it is'
complete -c bvconv -s o -l extract -d 'write only the ids found, one a line'
complete -c bvconv -l with-position -d 'with --extract: FILE:OFFSET: before each id'
complete -c bvconv -l field -x -d 'convert field N of each record'
complete -c bvconv -l delimiter -x -a '"," ";" "|"' -d 'the byte between fields for --field'
complete -c bvconv -l header -d 'with --field: leave the first record'
complete -c bvconv -l to -x -a 'bv av both' -d 'convert to this form only'
complete -c bvconv -l encoding -x -a 'utf-8 gbk big5 shift_jis uhc' -d 'the character set of the text'
complete -c bvconv -s h -l help -d 'show the help and exit'
complete -c bvconv -s V -l version -d 'show the version and exit'
