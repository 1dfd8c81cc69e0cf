#include "app/BridgeBase.h"
#include "engine/ExpEngine.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    // The framework object may take arguments it knows; the command line stays the host's.
    std::vector<char*> arguments(argv, argv + argc);
    QCoreApplication application(argc, argv);
    BridgeBase bridge(std::make_unique<ExpEngine>());
    return bridge.processCommandLine(int(arguments.size()), arguments.data());
}
