#pragma once

#include "app/Main.h"
#include "document/Dlg_Mail.h"
#include "platform/SecretStore.h"
#include "support/ScriptedPresenter.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace qlm::test {

// A started program in a clean home, with a scripted presenter, no shell and
// secrets kept in memory.
class MainFixture : public ::testing::Test {
protected:
    void SetUp() override { start(); }

    void start()
    {
        main.reset();
        main = std::make_unique<Main>(presenter);
        main->applicationFolder = home.path() + QStringLiteral("/app");
        main->shell = [](const QString &) { return ShellResult{}; };
        auto store = std::make_unique<MemorySecretStore>();
        secrets = store.get();
        main->setSecretStore(std::move(store));
        main->Open();
    }

    QString prefsFile(const QString &name) const { return main->Folder_Prefs + QLatin1Char('/') + name; }

    TempHome home;
    ScriptedPresenter presenter;
    std::unique_ptr<Main> main;
    MemorySecretStore *secrets = nullptr;
};

// The same with one new document window open.
class DocumentFixture : public MainFixture {
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        doc = main->Document_NewWindow();
    }
    Dlg_Mail *doc = nullptr;
};

} // namespace qlm::test
