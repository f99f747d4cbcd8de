#!/usr/bin/env python3
"""The three faces of setup-pack build say the same: the manual page, the tool's own --help and the
CMake function setup_pack_add_setup (its keywords, its synopsis and the README's) name the same
options, and every place that states the compression levels states the range the tool accepts.

The texts are read as words, not as layouts, so that rewrapping any of them changes nothing here.

Usage: interfaces_agree.py TOOL STUB MANUAL_PAGE CMAKE_PACKAGE README SCRATCH
"""
import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")
COMMANDS = ("build", "list", "verify", "extract")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(tool, *arguments):
    return subprocess.run([tool, *arguments], capture_output=True, text=True, check=False)


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def help_texts(tool):
    texts = {"": run(tool, "--help").stdout}
    for command in COMMANDS:
        texts[command] = run(tool, command, "--help").stdout
    for name, text in texts.items():
        check(text, f"setup-pack {name} --help printed nothing")
    return texts


def roff_words(page):
    """The page as plain text: roff's minus signs as hyphens, font changes and requests gone."""
    text = page.replace("\\-", "-").replace("\\&", "").replace('"', "")
    text = re.sub(r"\\f[BIRP]", "", text)
    return re.sub(r"^\.[A-Z]+ ?", "", text, flags=re.MULTILINE)


def section(text, start, end):
    """The longest stretch between start and end: the paragraph that describes, not a mention."""
    found = re.findall(start + r"(.*?)" + end, text, re.DOTALL)
    return max(found, key=len, default="")


ENTRY = re.compile(r"^([ \t]{1,8})(?:-\w, ?)?(--[a-z][a-z0-9-]*)(?=[ \t,=]|$)")


def declared_options(help_text):
    """The options a help text lists as its entries, not those its prose mentions."""
    return {m.group(2) for m in map(ENTRY.match, help_text.splitlines()) if m}


def option_entry(help_text, option):
    """The entry of one option in a help text: its line and the deeper-indented ones after it."""
    lines = help_text.splitlines()
    for i, line in enumerate(lines):
        match = ENTRY.match(line)
        if match and match.group(2) == option:
            indent = len(match.group(1).expandtabs())
            entry = [line[match.end():]]
            for following in lines[i + 1:]:
                if following.strip() and len(following) - len(following.lstrip()) <= indent:
                    break
                entry.append(following)
            return "\n".join(entry)
    return ""


def keyword_for(option):
    return option[2:].upper().replace("-", "_")


def cmake_keywords(package):
    match = re.search(r'cmake_parse_arguments\(PARSE_ARGV 1 arg "([^"]*)"\s*"([^"]*)"\s*"([^"]*)"\)',
                      package)
    check(match, "no cmake_parse_arguments call in the CMake package")
    return {k for group in match.groups() for k in group.split(";") if k} if match else set()


def accepted_levels(tool, stub, scratch):
    os.makedirs(scratch, exist_ok=True)
    installer = os.path.join(scratch, "install.exe")
    with open(installer, "wb") as file:
        file.write(b"an installer that compresses well " * 64)
    accepted = []
    for level in range(0, 13):
        result = run(tool, "build", "--stub", stub, "--install", installer, "--level", str(level),
                     "-o", os.path.join(scratch, "setup.exe"))
        check(result.returncode in (0, 2), f"--level {level}: exit {result.returncode}: "
              f"{result.stderr}")
        if result.returncode == 0:
            accepted.append(level)
    check(accepted and accepted == list(range(accepted[0], accepted[-1] + 1)),
          f"the accepted levels are not one range: {accepted}")
    return (accepted[0], accepted[-1]) if accepted else (None, None)


def numbers(text):
    return {int(n) for n in re.findall(r"(?<![\w.])\d+(?![\w.])", text)}


def main(tool, stub, manual_page, cmake_package, readme, scratch):
    helps = help_texts(tool)
    page = roff_words(read(manual_page))
    package = read(cmake_package)
    readme_text = read(readme)

    # Every option the tool knows is in the manual page, and the page names no other.
    tool_options = {o for text in helps.values() for o in OPTION.findall(text)}
    page_options = set(OPTION.findall(page))
    check(tool_options == page_options,
          f"--help and the manual page differ: only in --help {sorted(tool_options - page_options)},"
          f" only in the page {sorted(page_options - tool_options)}")

    # Every option of build is a keyword of the CMake function (a repeatable one in the plural),
    # and every keyword an option; the function's synopsis and the README's name them all.
    keywords = cmake_keywords(package)
    build_options = declared_options(helps["build"]) - {"--help"}
    check(len(build_options) > 1, f"no options found in build --help: {helps['build']!r}")
    for option in sorted(build_options):
        matches = {keyword_for(option), keyword_for(option) + "S"} & keywords
        check(matches, f"build {option} has no keyword in setup_pack_add_setup")
    unmatched = {k for k in keywords
                 if not {"--" + k.lower().replace("_", "-"),
                         "--" + k.lower().replace("_", "-")[:-1]} & build_options}
    check(not unmatched, f"setup_pack_add_setup keywords that build does not take: {unmatched}")
    synopses = {
        "the CMake package's synopsis": section(package, r"# setup_pack_add_setup\(<name>", r"\n#\n"),
        "the README's synopsis": section(readme_text, r"setup_pack_add_setup\(my-setup", r"\)\n"),
    }
    for where, synopsis in synopses.items():
        check(synopsis, f"no synopsis found in {where}")
        named = set(re.findall(r"\b[A-Z][A-Z_]+\b", synopsis))
        check(keywords <= named, f"{where} lacks {sorted(keywords - named)}")

    # The level range: what the tool accepts is what each text states.
    low, high = accepted_levels(tool, stub, scratch)
    if low is not None:
        stated = {
            "build --help": option_entry(helps["build"], "--level"),
            "the manual page": section(page, r"--level\s+N", r"\n--"),
            "the README's build synopsis": section(readme_text, r"--level", r"\|"),
            "the README's CMake synopsis": section(readme_text, r"\[LEVEL", r"\|"),
            "the CMake package's synopsis": section(package, r"\[LEVEL", r"\|"),
        }
        for where, text in stated.items():
            check({low, high} <= numbers(text) and max(numbers(text) or {0}) == high,
                  f"{where} does not state levels {low} to {high}: {text!r}")

    # The execution levels the manual page and the README name are the ones the tool takes.
    page_levels = set(re.findall(r"\b[a-z]+[A-Z]\w*\b",
                                 section(page, r"--execution-level\s+LEVEL", r"\n--")))
    readme_levels = set(section(readme_text, r"--execution-level ", r"\]").split("|"))
    check(page_levels and page_levels == readme_levels,
          f"the manual page names execution levels {page_levels}, the README {readme_levels}")
    for level in sorted(page_levels):
        result = run(tool, "build", "--stub", stub, "--install", os.path.join(scratch, "install.exe"),
                     "--execution-level", level, "-o", os.path.join(scratch, "setup.exe"))
        check(result.returncode == 0, f"--execution-level {level} refused: {result.stderr}")

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
