#!/usr/bin/python3
"""Makes a program's --help text and its man page from one text, the help text itself (cli/usage.txt,
app/usage.txt), so that the two cannot drift apart:

  make_docs.py header USAGE OUT.h          the text as a C++ string, kUsageText
  make_docs.py gzip TEXT OUT.gz [VERSION]
      TEXT (@PROJECT_VERSION@ replaced by VERSION), compressed as Debian wants its documents
  make_docs.py completion USAGE TEMPLATE OUT
      bash completion: TEMPLATE with @OPTIONS@ (every option) and @VALUE_OPTIONS@ (those taking a value,
      as "a|b") filled in
  make_docs.py man USAGE PAGE.in OUT VERSION
      the man page (gzip-compressed when OUT ends in .gz): PAGE.in with @SYNOPSIS@, @SUMMARY@, @OPTIONS@, @PARAGRAPHS@, @EXIT_STATUS@ and
      @VERSION@ filled in from the text

The text's form: "Usage: PROGRAM ARGS" on the first line, the summary up to the first empty line, then
paragraphs. A paragraph whose lines are indented is the option list: an option starts a line with "-", its
description starts in the column of the first description (or on the next line when the option is longer),
and indented lines go on with it. A paragraph that starts "Exit status:" is the exit status; any other
paragraph is a note printed below the options.
"""
import collections
import gzip
import re
import sys


def paragraphs(text):
    return [p for p in re.split(r"\n\s*\n", text.strip("\n")) if p.strip()]


def roff_text(text, hyphens=False):
    text = text.replace("\\", "\\e")
    if hyphens:
        text = text.replace("-", "\\-")
    else:
        # An option named in running text: a minus sign, not a hyphen.
        text = re.sub(r"(^|[\s(])(-+)(?=\w)", lambda m: m.group(1) + m.group(2).replace("-", "\\-"), text)
    return "\n".join(("\\&" + line if line[:1] in (".", "'") else line) for line in text.split("\n"))


def option_names(names):
    alternatives = []
    for alternative in names.split(", "):
        words = alternative.split(" ")
        roff = "\\fB" + roff_text(words[0], True) + "\\fR"
        if len(words) > 1:
            roff += " \\fI" + roff_text(" ".join(words[1:]), True) + "\\fR"
        alternatives.append(roff)
    return ", ".join(alternatives)


def options(block):
    lines = block.split("\n")
    starts = [m.start(2) for m in (re.match(r"^(\s+-\S.*?\S)\s{2,}(\S)", l) for l in lines) if m]
    column = collections.Counter(starts).most_common(1)[0][0] if starts else 0
    entries = []
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("-"):
            if column and len(line) > column and line[column - 1] == " " and line[column] != " ":
                entries.append([line[:column].strip(), line[column:].strip()])
            else:
                entries.append([stripped, ""])
        elif entries:
            entries[-1][1] = (entries[-1][1] + " " + stripped).strip()
    return "\n".join(".TP\n" + option_names(names) + "\n" + roff_text(text) for names, text in entries)


def man(usage, template, version):
    parts = paragraphs(usage)
    head = parts[0].split("\n")
    match = re.match(r"Usage: (\S+)\s*(.*)", head[0])
    synopsis = ".B " + roff_text(match.group(1), True) + "\n" + roff_text(match.group(2))
    summary = roff_text(" ".join(line.strip() for line in head[1:]))
    option_list, notes, exit_status = "", [], ""
    for part in parts[1:]:
        if part.startswith((" ", "\t")):
            option_list = options(part)
        elif part.startswith("Exit status:"):
            text = " ".join(line.strip() for line in part.split("\n"))[len("Exit status:"):].strip()
            exit_status = roff_text(text[:1].upper() + text[1:])
        else:
            notes.append(".PP\n" + roff_text(" ".join(line.strip() for line in part.split("\n"))))
    page = template
    for name, value in (("SYNOPSIS", synopsis), ("SUMMARY", summary), ("OPTIONS", option_list),
                        ("PARAGRAPHS", "\n".join(notes)), ("EXIT_STATUS", exit_status),
                        ("VERSION", version)):
        page = page.replace("@" + name + "@", value)
    # A line left empty by a part the text does not have is no blank line in the page.
    return "\n".join(line for line in page.split("\n") if line.strip()) + "\n"


def completion(usage, template):
    names, valued = [], []
    for part in paragraphs(usage)[1:]:
        if part.startswith((" ", "\t")):
            for line in part.split("\n"):
                if line.strip().startswith("-"):
                    option = re.split(r"\s{2,}", line.strip())[0]
                    alternatives = [a.split(" ") for a in option.split(", ")]
                    # A value named in capitals (N, DIR, WxH) belongs to every spelling of the option.
                    takes_value = any(len(w) > 1 and any(c.isupper() for c in w[1]) for w in alternatives)
                    for words in alternatives:
                        if words[0] not in names:
                            names.append(words[0])
                        if takes_value and words[0] not in valued:
                            valued.append(words[0])
    return template.replace("@OPTIONS@", " ".join(names)).replace("@VALUE_OPTIONS@", "|".join(valued))


def header(usage):
    lines = usage.splitlines(keepends=True)
    literal = "\n".join("    \"" + line.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n") + "\""
                        for line in lines)
    return ("// Made by cmake/make_docs.py from the program's usage.txt; edit that file.\n#pragma once\n\n"
            "#include <string_view>\n\ninline constexpr std::string_view kUsageText =\n" + literal + ";\n")


def write_if_changed(path, text):
    data = text.encode("utf-8")
    if path.endswith(".gz"):
        # As Debian installs man pages: the best compression, no name or time inside (reproducible).
        data = gzip.compress(data, compresslevel=9, mtime=0)
    try:
        with open(path, "rb") as old:
            if old.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as out:
        out.write(data)


def main(argv):
    with open(argv[2], encoding="utf-8") as f:
        usage = f.read()
    if argv[1] == "gzip":
        write_if_changed(argv[3] if argv[3].endswith(".gz") else argv[3] + ".gz",
                         usage.replace("@PROJECT_VERSION@", argv[4]) if len(argv) > 4 else usage)
        return
    if argv[1] == "header":
        write_if_changed(argv[3], header(usage))
    elif argv[1] == "completion":
        with open(argv[3], encoding="utf-8") as f:
            write_if_changed(argv[4], completion(usage, f.read()))
    else:
        with open(argv[3], encoding="utf-8") as f:
            template = f.read()
        write_if_changed(argv[4], man(usage, template, argv[5]))


if __name__ == "__main__":
    main(sys.argv)
