# bash completion for barvane-cli: verbs, options, folders and the keys of the portfolio named on the
# line. The verbs, their arguments and options are read from the usage lines of `barvane-cli --help`,
# and the keys from `barvane-cli symbols DIR`, so the completion knows what the installed program
# knows.

# The usage lines of barvane-cli --help, without the program's name: "bars DIR KEY".
_barvane_cli_usage() {
    "$1" --help 2>/dev/null | sed -n '/^Usage:/,/^$/s/^  [^ ]* //p'
}

# A word as typed, without its quotes and backslashes, and with a leading ~/ expanded.
_barvane_cli_dequote() {
    local word=$1
    case $word in
        \"*) word=${word#\"}; word=${word%\"} ;;
        \'*) word=${word#\'}; word=${word%\'} ;;
        *) word=$(printf '%s' "$word" | sed 's/\\\(.\)/\1/g') ;;
    esac
    case $word in
        "~") word=$HOME ;;
        "~/"*) word=$HOME/${word#"~/"} ;;
    esac
    printf '%s' "$word"
}

# The keys of the securities of DIR's own MASTER: each entry's symbol and issue name.
_barvane_cli_keys() {
    # Columns: file number, symbol, issue name, ...; file number 0 is a sub-directory entry.
    "$1" symbols "$2" 2>/dev/null |
        awk -F '\t' '$1 != "0" { if ($2 != "") print $2; if ($3 != "" && $3 != $2) print $3 }'
}

_barvane_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program
    program=$(_barvane_cli_dequote "${COMP_WORDS[0]}")
    COMPREPLY=()

    local usage
    usage=$(_barvane_cli_usage "$program")
    [[ -z $usage ]] && return 0

    local -a verbs=() globals=()
    local line word
    while read -r line; do
        word=${line%% *}
        if [[ $word == -* ]]; then
            globals+=("$word")
        else
            verbs+=("$word")
        fi
    done <<<"$usage"

    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "${verbs[*]} ${globals[*]}" -- "$cur")
        return 0
    fi
    local verb=${COMP_WORDS[1]}
    if [[ $verb == --help || $verb == -h || $verb == help ]]; then
        ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "${verbs[*]}" -- "$cur")
        return 0
    fi

    # The verb's usage line: its positional arguments, and its options with whether they take a value.
    local verbLine=
    while read -r line; do
        [[ ${line%% *} == "$verb" ]] && verbLine=${line#"$verb"} && break
    done <<<"$usage"
    [[ -z $verbLine ]] && return 0
    local -a positional=() options=(--help) valued=() placeholders=()
    local inOption=
    local -a usageWords
    read -ra usageWords <<<"$verbLine"
    for word in "${usageWords[@]}"; do
        if [[ $word == \[-* ]]; then
            word=${word#[}
            options+=("${word%]}")
            [[ $word == *] ]] || inOption=${word}
        elif [[ -n $inOption ]]; then
            valued+=("$inOption")
            placeholders+=("${word%]}")
            inOption=
        else
            positional+=("$word")
        fi
    done

    local option n
    for n in "${!valued[@]}"; do
        [[ $prev == "${valued[n]}" ]] || continue
        # A value: a folder is completed as one, anything else has nothing to offer.
        if [[ ${placeholders[n]} == FOLDER ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$(_barvane_cli_dequote "$cur")")
        fi
        return 0
    done
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${options[*]}" -- "$cur")
        return 0
    fi

    # Which positional argument is being typed, and the portfolio folder given before it.
    local i index=0 dir= skip=
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $skip ]]; then
            skip=
            continue
        fi
        if [[ $word == -* ]]; then
            for option in "${valued[@]}"; do
                [[ $word == "$option" ]] && skip=1
            done
            continue
        fi
        [[ ${positional[index]} == DIR ]] && dir=$(_barvane_cli_dequote "$word")
        ((index++))
    done

    case ${positional[index]} in
        DIR)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$(_barvane_cli_dequote "$cur")")
            ;;
        CSVFILE)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$(_barvane_cli_dequote "$cur")")
            ;;
        KEY)
            [[ -z $dir ]] && return 0
            # Keys hold blanks ("BRK A"); as file names, readline quotes them.
            compopt -o filenames 2>/dev/null
            local typed key
            typed=$(_barvane_cli_dequote "$cur")
            while IFS= read -r key; do
                [[ ${key,,} == "${typed,,}"* ]] && COMPREPLY+=("$key")
            done < <(_barvane_cli_keys "$program" "$dir")
            ;;
    esac
    return 0
}

complete -F _barvane_cli barvane-cli
