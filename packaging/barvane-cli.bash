# bash completion for barvane-cli: verbs, options and their values, folders, files and the keys of the
# portfolio named on the line. What each verb takes is read from `barvane-cli --list-options` (made
# from the same table as the program's --help and its manual page), and the keys from `barvane-cli
# symbols DIR`, so the completion knows what the installed program knows.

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

# Candidates for a value of the given kind: folders, files, or choices (for a list, the one after
# the last comma, with what comes before it kept). A fourth argument is put before each candidate
# (the "--name=" of a word readline did not split).
_barvane_cli_value() {
    local kind=$1 choices=$2 cur=$3 head=${4-}
    case $kind in
        folder)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -P "$head" -d -- "$(_barvane_cli_dequote "$cur")")
            ;;
        file)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -P "$head" -f -- "$(_barvane_cli_dequote "$cur")")
            ;;
        choice)
            mapfile -t COMPREPLY < <(compgen -P "$head" -W "$choices" -- "$cur")
            ;;
        list)
            [[ $cur == *,* ]] && head=$head${cur%,*},
            mapfile -t COMPREPLY < <(compgen -P "$head" -W "$choices" -- "${cur##*,}")
            compopt -o nospace 2>/dev/null
            ;;
    esac
}

_barvane_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program
    program=$(_barvane_cli_dequote "${COMP_WORDS[0]}")
    COMPREPLY=()

    local table
    table=$("$program" --list-options 2>/dev/null)
    [[ -z $table ]] && return 0

    # The verb: the first word that is not --encoding or its value.
    local i verbAt=0 word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == --encoding ]]; then
            ((i++))
        elif [[ $word != --encoding=* ]]; then
            verbAt=$i
            break
        fi
    done
    local verb=
    ((verbAt > 0)) && verb=${COMP_WORDS[verbAt]}

    local -a verbs=() globals=()
    local kind name placeholder what choices encodingChoices=
    while IFS=$'\t' read -r kind name placeholder what choices; do
        case $kind in
            global) globals+=("$name") ;;
            verb) verbs+=("$name") ;;
            option) [[ $placeholder == --encoding ]] && encodingChoices=$choices ;;
        esac
    done <<<"$table"

    if [[ $prev == --encoding ]] && ((verbAt == 0)); then
        _barvane_cli_value choice "$encodingChoices" "$cur"
        return 0
    fi
    if ((verbAt == 0)); then
        mapfile -t COMPREPLY < <(compgen -W "${verbs[*]} ${globals[*]} --encoding" -- "$cur")
        return 0
    fi
    if [[ $verb == --help || $verb == -h || $verb == help ]]; then
        ((COMP_CWORD == verbAt + 1)) && mapfile -t COMPREPLY < <(compgen -W "${verbs[*]}" -- "$cur")
        return 0
    fi

    # The verb's positional arguments and options, with the kind of each value.
    local -a positional=() kinds=() options=()
    local -A optionKind=() optionChoices=()
    while IFS=$'\t' read -r kind name placeholder what choices; do
        [[ $name == "$verb" ]] || continue
        case $kind in
            argument)
                positional+=("$placeholder")
                kinds+=("$what")
                ;;
            option)
                options+=("$placeholder")
                optionKind[$placeholder]=$what
                optionChoices[$placeholder]=$choices
                ;;
        esac
    done <<<"$table"
    ((${#options[@]} == 0)) && return 0

    # Which positional argument is being typed, the portfolio given before it, the options given.
    local index=0 dir='' ended=''
    local -A given=()
    for ((i = verbAt + 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $ended && $word == -- ]]; then
            ended=1
            continue
        fi
        if [[ -z $ended && $word == --* ]]; then
            name=${word%%=*}
            given[$name]=1
            if [[ $word != *=* && -n ${optionKind[$name]-} && ${optionKind[$name]-} != flag ]]; then
                # readline splits "--name=VALUE" into three words.
                [[ ${COMP_WORDS[i + 1]-} == = ]] && ((i++))
                ((i++))
            fi
            continue
        fi
        [[ ${kinds[index]-} == folder && ${positional[index]-} == DIR ]] && dir=$(_barvane_cli_dequote "$word")
        ((index++))
    done

    if [[ -z $ended ]]; then
        # A value after its option, or after "--option=".
        if [[ $prev == --* && -n ${optionKind[$prev]-} && ${optionKind[$prev]-} != flag ]]; then
            _barvane_cli_value "${optionKind[$prev]-}" "${optionChoices[$prev]-}" "$cur"
            return 0
        fi
        local before=
        ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
        if [[ $cur == = && -n ${optionKind[$prev]-} ]]; then
            _barvane_cli_value "${optionKind[$prev]-}" "${optionChoices[$prev]-}" ""
            return 0
        fi
        if [[ $prev == = && -n ${optionKind[$before]-} ]]; then
            _barvane_cli_value "${optionKind[$before]-}" "${optionChoices[$before]-}" "$cur"
            return 0
        fi
        if [[ $cur == --*=* ]]; then
            name=${cur%%=*}
            _barvane_cli_value "${optionKind[$name]-}" "${optionChoices[$name]-}" "${cur#*=}" "$name="
            return 0
        fi
        if [[ $cur == -* ]]; then
            local -a open=()
            for name in "${options[@]}"; do
                [[ -n ${given[$name]-} ]] || open+=("$name")
            done
            mapfile -t COMPREPLY < <(compgen -W "${open[*]}" -- "$cur")
            return 0
        fi
    fi

    case ${kinds[index]-} in
        folder | file)
            _barvane_cli_value "${kinds[index]-}" "" "$cur"
            ;;
        key)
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
