# bash completion for bvconv. Line mode's arguments are ids, so file names
# are offered only once a mode that reads files is on the command line.

_bvconv() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} option=
    local options='--text -i --in-place -o --extract --with-position --field= --delimiter= --header
                   --to= --encoding= -h --help -V --version --'
    # "--to=b" arrives as "--to", "=", "b" (= breaks words), or as one word.
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        cur=${cur#*=}
    elif [[ $cur == = ]]; then
        option=$prev
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then
        option=${COMP_WORDS[COMP_CWORD-2]}
    elif [[ $prev == --to || $prev == --encoding || $prev == --delimiter || $prev == --field ]]; then
        option=$prev
    fi
    case $option in
    --to) COMPREPLY=($(compgen -W 'bv av both' -- "$cur")); return ;;
    --encoding) COMPREPLY=($(compgen -W 'utf-8 gbk big5 shift_jis uhc' -- "$cur")); return ;;
    --delimiter) COMPREPLY=($(compgen -W ', ; |' -- "$cur")); return ;;
    --field) COMPREPLY=(); return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    local word
    for word in "${COMP_WORDS[@]}"; do
        case $word in
        --text | -i | --in-place | -o | --extract | --field | --field=*)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        esac
    done
    COMPREPLY=()
}
complete -F _bvconv bvconv
