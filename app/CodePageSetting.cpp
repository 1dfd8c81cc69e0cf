/*
 * Sets the file code page from the environment variable, or from the default name when the
 * variable is blank or only whitespace.
 */
#include "app/CodePageSetting.h"

#include "foundation/CodePage.h"
#include "foundation/XException.h"

QString ApplyCodePageSetting()
{
    const QString name = qEnvironmentVariable(CodePage::SettingVariable).trimmed();
    try {
        SetFileCodePage(CodePage(name.isEmpty() ? std::string(CodePage::DefaultName) : name.toStdString()));
    } catch (const XException& error) {
        return QString::fromUtf8(error.what());
    }
    // An empty result means the code page was set.
    return {};
}
