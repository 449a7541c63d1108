// libFuzzer entry for the document reader: any bytes, read as a document
// file into a new window, must load what they can without a crash or a hang.
#include "app/Main.h"
#include "controls/NullPresenter.h"
#include "document/Dlg_Mail.h"
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct World {
    int argc = 1;
    char name[8] = "fuzz";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir home;
    qlm::NullPresenter presenter;
    std::unique_ptr<qlm::Main> main;
    QString file;
};

World *world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    world = new World;
    qputenv("HOME", world->home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (world->home.path() + QStringLiteral("/.config")).toUtf8());
    world->main = std::make_unique<qlm::Main>(world->presenter);
    world->main->applicationFolder = world->home.path();
    world->main->shell = [](const QString &) { return qlm::ShellResult{}; };
    world->main->setSecretStore(std::make_unique<qlm::MemorySecretStore>());
    world->main->Open();
    world->file = world->home.path() + QStringLiteral("/input.qlm");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile f(world->file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    f.close();

    auto doc = std::make_unique<qlm::Dlg_Mail>(*world->main);
    world->main->MailDlg = doc.get();
    doc->Document_OpenWindow();
    doc->Mailfile = world->file;
    doc->Document_Load();
    doc->Close();
    return 0;
}
