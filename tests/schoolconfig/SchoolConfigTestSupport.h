/*
 * Fixture giving each test a fresh temporary folder and an installed date locale; WriteFile and
 * ReadFile move raw bytes to and from SchoolConfig::FilePath of that folder.
 */
#pragma once

#include "foundation/XDateLocale.h"
#include "writer/SchoolConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

// An empty export folder per test, with the two-digit-year window of 2026.
class SchoolConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        XDateLocale::Install(XDateLocale::English(2026));
    }
    // Put the Standard locale back so English(2026) does not leak into later tests.
    void TearDown() override { XDateLocale::Install(XDateLocale::Standard()); }

    QString Folder() const { return dir_.path(); }

    void WriteFile(const std::string& bytes) const
    {
        QFile file(SchoolConfig::FilePath(Folder()));
        // A failed open returns from WriteFile only; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }

    std::string ReadFile() const
    {
        QFile file(SchoolConfig::FilePath(Folder()));
        // A missing file reads as an empty string, like an empty file.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().toStdString();
    }

    QTemporaryDir dir_;
};
