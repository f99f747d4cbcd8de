#pragma once
// The mark that tells the launchers apart in a built setup, written by the launcher's resource
// script and read by the builder's listing: resource 1 of the predefined type RCDATA, holding the
// kind's name in ASCII without a terminator. The default launcher carries no mark, so that it is
// the same image as before there was a second kind; a launcher without it is the default kind.
// Plain macros, so that the resource compiler reads them too.

#define LAUNCHER_KIND_RESOURCE 1

// Ends with 0 whatever the installer did and hands it no parameters; the name of no mark.
#define LAUNCHER_KIND_DEFAULT "default"

// Hands the installer the setup's own command line and ends with the installer's exit code.
#define LAUNCHER_KIND_PASS_THROUGH "pass-through"
