#include "app/AppTaskBase.h"

#include "app/LogManager.h"
#include "foundation/XException.h"

AppTaskBase::AppTaskBase(QObject* parent)
    : HostMessages(parent), logManager_(LogManager::instance())
{
}

AppTaskBase::~AppTaskBase() = default;

void AppTaskBase::writeTaskLog(int level, const QString& text, const QString& method)
{
    // A level-5 entry is one progress step for the host, wherever in the task it comes from.
    if (level == 5)
        emit writeProgressIncrement(text);
    else if (level == 6)
        emit writeProgressWarning(text);
    emit writeLog(level, text, method);
}

void AppTaskBase::raiseTaskError(int level, const QString& text, const QString& method)
{
    writeTaskLog(level, text, method);
    throw XException(text.toStdString());
}

int AppTaskBase::CalculateProgressSize(int /*mode*/)
{
    return 0;
}

bool AppTaskBase::RunExport(const ParamValues& /*values*/, int /*mode*/)
{
    return false;
}

bool AppTaskBase::LoadList(HostList& /*list*/, const QString& /*key*/, const ParamValues& /*values*/)
{
    writeTaskLog(3, QStringLiteral("Not set up yet."), QStringLiteral("AppTaskBase::LoadList"));
    return false;
}
