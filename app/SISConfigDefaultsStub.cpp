#include "app/SISConfig.h"

// Placeholder until the configuration store lands; it answers like a missing configuration file.
QString SISConfig::AppDataPath() { return QString(); }

int SISConfig::commandDefaults()
{
    emptyProgress();
    return 1;
}
