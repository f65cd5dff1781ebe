// Pictures of the program window for a person to look at. A test of this fixture runs only when
// TESSELLOR_SCREENS names a folder for the PNGs; it gets a program of its own with sandboxed
// settings.
#pragma once

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QPixmap>

class WindowPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = qEnvironmentVariable("TESSELLOR_SCREENS");
        if (m_folder.isEmpty())
            GTEST_SKIP() << "set TESSELLOR_SCREENS to a folder to take the pictures";
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_TRUE(m_app.InitInstance({}));
    }

    TestFrame& Frame() { return *m_app.Frame(); }

    // Saves the settled window's picture under the name in the folder.
    bool Save(QWidget& window, const QString& name) const
    {
        Settle();
        return window.grab().save(QDir(m_folder).filePath(name));
    }

    // The window with an open drop-down drawn over it where it opened.
    bool SaveWithPopup(QWidget& window, QWidget& popup, const QString& name) const
    {
        Settle();
        QPixmap picture = window.grab();
        QPainter g(&picture);
        g.drawPixmap(window.mapFromGlobal(popup.mapToGlobal(QPoint(0, 0))), popup.grab());
        g.end();
        return picture.save(QDir(m_folder).filePath(name));
    }

    QString m_folder;
    SettingsSandbox m_settings;
    TestApp m_app;
};
