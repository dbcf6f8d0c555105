#include "cli_completion.h"

#include "cli_commands.h"

#include <set>

namespace {

// What the shell offers for an option's value.
std::string ValueCompletion(const CliOption& o)
{
    const std::string& v = o.valueName;
    if (!o.filePattern.empty()) return "_halvex8k_files '" + o.filePattern + "'";
    if (o.name == "--port") return "_halvex8k_ports";
    // A choice of words ("en|zh"): those words.
    if (v.find('|') != std::string::npos) {
        std::string words = v;
        for (char& c : words)
            if (c == '|') c = ' ';
        return "_halvex8k_words '" + words + "'";
    }
    if (o.name == "--baud") return "_halvex8k_words '9600 19200 38400 57600 115200 230400 256000 460800 921600'";
    if (v == "DIR") return "_halvex8k_dirs";
    const size_t dot = v.rfind('.');
    if (dot != std::string::npos && dot + 1 < v.size()) return "_halvex8k_files '*" + v.substr(dot) + "'";
    if (v.find("FILE") != std::string::npos || v == "OUT") return "_halvex8k_files '*'";
    return "";  // numbers, versions, addresses: nothing to offer
}

// Nothing is escaped, so the text must not contain a single quote. The quotes matter to the shell:
// in a case label they keep the | of "command|--option" from separating two patterns, and around a
// file pattern they keep * from being expanded.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

std::string BashCompletionScript()
{
    const auto& table = CliCommandTable();
    std::string s =
        "# bash completion for halvex8k, generated from its own syntax tables at build time.\n"
        "\n"
        "# The stable names first, then the other serial devices (each device once: not those a\n"
        "# stable name points to), then the pseudo-terminals by number.\n"
        "_halvex8k_ports()\n"
        "{\n"
        "    local p real list=() named=' '\n"
        "    for p in /dev/serial/by-id/*; do\n"
        "        [[ -e $p ]] || continue\n"
        "        list+=(\"$p\")\n"
        "        real=$(readlink -f -- \"$p\") && named+=\"$real \"\n"
        "    done\n"
        "    for p in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do\n"
        "        [[ -e $p && $named != *\" $p \"* ]] && list+=(\"$p\")\n"
        "    done\n"
        "    while IFS= read -r p; do\n"
        "        [[ -e $p ]] && list+=(\"$p\")\n"
        "    done < <(printf '%s\\n' /dev/pts/[0-9]* | sort -t/ -k4,4n)\n"
        "    COMPREPLY=()\n"
        "    for p in \"${list[@]}\"; do\n"
        "        [[ $p == \"$cur\"* ]] && COMPREPLY+=(\"$p\")\n"
        "    done\n"
        "    compopt -o nosort 2>/dev/null\n"
        "    return 0\n"
        "}\n"
        "_halvex8k_words() { COMPREPLY=($(compgen -W \"$1\" -- \"$cur\")); }\n"
        "_halvex8k_dirs()\n"
        "{\n"
        "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    return 0\n"
        "}\n"
        "# Folders (to go on into), then the files that fit; a folder is offered once.\n"
        "_halvex8k_files()\n"
        "{\n"
        "    local IFS=$'\\n' f\n"
        "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
        "    for f in $(compgen -f -X \"!$1\" -- \"$cur\"); do\n"
        "        [[ -d $f ]] || COMPREPLY+=(\"$f\")\n"
        "    done\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    return 0\n"
        "}\n"
        "\n";

    // Command words: which words may follow a prefix, and which prefixes are whole commands.
    std::set<std::string> firsts;
    for (const auto& c : table) firsts.insert(c.syntax.words.front());
    s += "_halvex8k_next_words()\n{\n    case $1 in\n";
    std::string top;
    for (const auto& w : firsts) top += w + " ";
    s += "        '') echo " + Quoted(top + "--help --version") + " ;;\n";
    for (const auto& first : firsts) {
        std::string next;
        for (const auto& c : table)
            if (c.syntax.words.size() > 1 && c.syntax.words.front() == first) next += c.syntax.words[1] + " ";
        if (!next.empty()) s += "        " + Quoted(first) + ") echo " + Quoted(next + "--help") + " ;;\n";
    }
    s += "    esac\n}\n\n";

    s += "_halvex8k_options()\n{\n    case $1 in\n";
    for (const auto& c : table) {
        std::string all;
        for (const auto& o : c.syntax.AllOptions()) all += (all.empty() ? "" : " ") + o.name;
        s += "        " + Quoted(c.syntax.Name()) + ") echo " + Quoted(all) + " ;;\n";
    }
    s += "    esac\n}\n\n";

    // Options that take a value: "command|--option" -> what completes it ("" when nothing).
    s += "_halvex8k_takes_value()\n{\n    case $1 in\n";
    for (const auto& c : table)
        for (const auto& o : c.syntax.AllOptions())
            if (!o.valueName.empty()) s += "        " + Quoted(c.syntax.Name() + "|" + o.name) + ") return 0 ;;\n";
    s += "    esac\n    return 1\n}\n\n";
    s += "_halvex8k_value()\n{\n    case $1 in\n";
    for (const auto& c : table)
        for (const auto& o : c.syntax.AllOptions()) {
            const std::string action = ValueCompletion(o);
            if (!o.valueName.empty() && !action.empty())
                s += "        " + Quoted(c.syntax.Name() + "|" + o.name) + ") " + action + " ;;\n";
        }
    s += "    esac\n}\n\n";
    s += "_halvex8k_positional()\n{\n    case $1 in\n";
    for (const auto& c : table)
        if (!c.syntax.positionals.empty() && !c.syntax.positionals.back().filePattern.empty())
            s += "        " + Quoted(c.syntax.Name()) + ") _halvex8k_files " + Quoted(c.syntax.positionals.back().filePattern) +
                 " ;;\n";
    s += "        *) return 1 ;;\n    esac\n}\n\n";

    // Options that take several values: the words after them complete as their values.
    s += "_halvex8k_takes_many()\n{\n    case $1 in\n";
    for (const auto& c : table)
        for (const auto& o : c.syntax.AllOptions())
            if (o.many) s += "        " + Quoted(c.syntax.Name() + "|" + o.name) + ") return 0 ;;\n";
    s += "    esac\n    return 1\n}\n\n";

    s += "_halvex8k_is_command()\n{\n    case $1 in\n";
    for (const auto& c : table) s += "        " + Quoted(c.syntax.Name()) + ") return 0 ;;\n";
    s += "    esac\n    return 1\n}\n\n";

    s +=
        "_halvex8k()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    COMPREPLY=()\n"
        "    # The command words typed so far; then, once they name a command, its options.\n"
        "    local i w cmd='' done='' last=''\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        w=${COMP_WORDS[i]}\n"
        "        if [[ -z $done ]]; then\n"
        "            [[ $w == -* ]] && return\n"
        "            cmd=${cmd:+$cmd }$w\n"
        "            _halvex8k_is_command \"$cmd\" && done=1\n"
        "        elif [[ $w == --* ]]; then\n"
        "            last=$w\n"
        "            [[ $w != *=* ]] && _halvex8k_takes_value \"$cmd|$w\" && ((i++))\n"
        "        fi\n"
        "    done\n"
        "    if [[ -z $done ]]; then\n"
        "        _halvex8k_words \"$(_halvex8k_next_words \"$cmd\")\"\n"
        "        return\n"
        "    fi\n"
        "    if [[ $prev == --* ]] && _halvex8k_takes_value \"$cmd|$prev\"; then\n"
        "        _halvex8k_value \"$cmd|$prev\"\n"
        "        return\n"
        "    fi\n"
        "    if [[ $cur != -* ]] && _halvex8k_takes_many \"$cmd|$last\"; then\n"
        "        _halvex8k_value \"$cmd|$last\"\n"
        "        return\n"
        "    fi\n"
        "    if [[ $cur == -* ]] || ! _halvex8k_positional \"$cmd\"; then\n"
        "        _halvex8k_words \"$(_halvex8k_options \"$cmd\")\"\n"
        "    fi\n"
        "}\n"
        "complete -F _halvex8k halvex8k\n";
    return s;
}
