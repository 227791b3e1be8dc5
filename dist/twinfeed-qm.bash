# SPDX-License-Identifier: Apache-2.0
# bash completion for twinfeed-qm: its commands, each command's options (from its own --help),
# the values of the options that have a few, and queue names from twinfeed-qm list.

_twinfeed_qm()
{
    local cword=$COMP_CWORD words=("${COMP_WORDS[@]}")
    local cur=${words[cword]} prev=${words[cword - 1]}

    local program=${words[0]} command="" store=() i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        --store) store=(--store "${words[i + 1]}") ;;
        --store=*) store=("${words[i]}") ;;
        -*) ;;
        *) [[ -z $command && ${words[i - 1]} != --* ]] && command=${words[i]} ;;
        esac
    done

    case $prev in
    --store | --file) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --persistence) COMPREPLY=($(compgen -W "yes no" -- "$cur")); return ;;
    --put | --get) COMPREPLY=($(compgen -W "enabled inhibited" -- "$cur")); return ;;
    --msg-type) COMPREPLY=($(compgen -W "datagram request reply report" -- "$cur")); return ;;
    --backout-queue | --dead-letter-queue)
        COMPREPLY=($(compgen -W "$("$program" list "${store[@]}" 2>/dev/null | cut -d' ' -f1)" -- "$cur"))
        return ;;
    --*) [[ " $("$program" "${command:-list}" --help 2>/dev/null | sed -n '1,/^$/p') " == *"$prev "[A-Z]* ]] && return ;;
    esac

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$("$program" --help 2>/dev/null | sed -n 's/^  \([a-z-]*\).*/\1/p') --help --version" -- "$cur"))
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$("$program" "$command" --help 2>/dev/null | sed -n '1,/^$/p' | grep -o -- '--[a-z-]*' | sort -u) --store --help" -- "$cur"))
        return
    fi
    # The positional arguments so far: the FILE of dump and load is a file, the rest queues.
    local positional=0
    for ((i = 2; i < cword; i++)); do
        [[ ${words[i]} != -* && ${words[i - 1]} != --* ]] && ((positional++))
    done
    if [[ ($command == dump || $command == load) && $positional -ge 1 ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -W "$("$program" list "${store[@]}" 2>/dev/null | cut -d' ' -f1)" -- "$cur"))
}
complete -o filenames -F _twinfeed_qm twinfeed-qm
