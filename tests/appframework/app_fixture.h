#pragma once
// Each test starts without a QApplication and leaves none behind.

#include "appframework/application.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

class AppTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QCoreApplication::instance(), nullptr); }
    void TearDown() override
    {
        r206::app::shutdownApplication();
        host_.reset();
    }

    /// A QApplication of the host's, made before the library's application object.
    QApplication& hostApplication()
    {
        if (!host_)
            host_ = std::make_unique<QApplication>(argc_, argv_);
        return *host_;
    }

    /// Installs a recording message service and returns it.
    r206::app::RecordingMessageService& recordMessages()
    {
        auto service = std::make_unique<r206::app::RecordingMessageService>();
        auto* raw = service.get();
        r206::app::application().setMessageService(std::move(service));
        return *raw;
    }

private:
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> host_;
};
