#include "submission/module/ModuleSwitches.h"

#include "core/TextUtils.h"
#include "submission/channel/ModuleCommandLine.h"

namespace orlinda {

std::vector<std::string> ModuleParameters(int argc, char** argv)
{
    std::vector<std::string> result;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.find('"') != std::string::npos) {
            for (auto& piece : SplitCommandLine(arg))
                result.push_back(piece);
        } else if (!arg.empty()) {
            result.push_back(arg);
        }
    }
    return result;
}

void ReadModuleSwitches(const std::vector<std::string>& parameters, TOptionsList& options)
{
    for (const auto& parameter : parameters) {
        if (parameter.size() < 2 || parameter[0] != '-')
            continue;
        const std::string value = Trim(parameter.substr(2));
        switch (parameter[1]) {
        case 'H': options.SetValue("HostHandle", value); break;
        case 'S': options.SetValue("SkinsDir", value); break;
        case 's': options.SetValue("Skin", value); break;
        case 'V': options.SetValue("Interactive", value); break;
        default: break;
        }
    }
}

} // namespace orlinda
