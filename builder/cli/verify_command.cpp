#include <iostream>

#include "builder/cli/commands.h"
#include "builder/cli/exit_codes.h"
#include "builder/cli/messages.h"
#include "builder/cli/setup_image.h"

namespace setup_pack {

int RunVerify(const VerifyOptions& options) {
    PayloadSurvey survey = ReadSetupImage(options.setup);
    const std::string setup = options.setup.string();
    for (const std::string& fault : survey.faults)
        PrintError(setup + ": " + fault);
    if (!survey.faults.empty()) {
        PrintError(setup + ": verification failed with " + std::to_string(survey.faultCount) +
                   " fault(s)");
        return kExitFaults;
    }
    std::cout << setup << ": ok, " << survey.entries.size() << " payload resources intact\n";
    return kExitOk;
}

} // namespace setup_pack
