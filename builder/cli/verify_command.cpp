/*
 * Prints what the survey of a setup image found: a line on each recorded fault and a closing total
 * with kExitFaults, or one ok line when there are none.
 */
#include "builder/cli/commands.h"
#include "builder/cli/exit_codes.h"
#include "builder/cli/messages.h"
#include "builder/cli/path_text.h"
#include "builder/cli/setup_image.h"

#include <iostream>

namespace setup_pack {

int RunVerify(const VerifyOptions& options) {
    PayloadSurvey survey = ReadSetupImage(options.setup);
    const std::string setup = PathText(options.setup);
    for (const std::string& fault : survey.faults) {
        PrintError(setup + ": " + fault);
    }
    if (!survey.faults.empty()) {
        // The total comes from faultCount because the list of sentences is capped and can be
        // shorter.
        PrintError(setup + ": verification failed with " +
                   Counted(survey.faultCount, "fault", "faults"));
        return kExitFaults;
    }
    std::cout << setup << ": ok, "
              << Counted(survey.entries.size(), "payload resource", "payload resources")
              << " intact\n";
    return kExitOk;
}

} // namespace setup_pack
