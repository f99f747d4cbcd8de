#pragma once
// What follows the program name on a command line, as the system hands it to the program.

// The part of commandLine after the program name and the spaces and tabs that follow it, by the
// rule the system's own argument splitter applies to the name: a name that starts with a quote
// runs to the next quote (there is no escape inside it), any other to the first space or tab.
// The rest is returned as it stands, never altered; an absent or nameless line gives "".
const wchar_t* CommandLineTail(const wchar_t* commandLine);
