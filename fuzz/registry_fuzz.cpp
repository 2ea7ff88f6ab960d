// Feeds arbitrary bytes to the settings store as its file, in a scratch configuration folder,
// then reads and writes the automatic-check value through it. The sanitizers catch reads out
// of bounds; the checks below catch a value that does not read back as written, and a store
// that loses its own key.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/exception.h"
#include "platform/registry.h"

using namespace skywren;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // On a memory file system where there is one: every write of the store syncs its file.
    std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    folder += "/skywren-registry-fuzz-XXXXXX";
    Check(mkdtemp(folder.data()) != nullptr);
    Check(setenv("XDG_CONFIG_HOME", folder.c_str(), 1) == 0);
    Check(QDir().mkpath(QFileInfo(TRegistry::StoreFileName()).absolutePath()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(TRegistry::StoreFileName());
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size));
    }
    const std::string key = "Software\\Skywren";
    TRegistry registry;
    const bool existed = registry.KeyExists(key);
    Check(registry.OpenKey(key, false) == existed);
    if (existed && registry.ValueExists("AutoCheck")) {
        try {
            registry.ReadInteger("AutoCheck");
        } catch (const ERegistryException&) {
            // A value of another type, or digits that are no dword: refused, not misread.
        }
    }
    registry.CloseKey();

    // A write always reads back, whatever else the file holds.
    const int32_t value = size > 0 ? static_cast<int32_t>(data[0]) - 100 : 5;
    Check(registry.OpenKey(key, true));
    registry.WriteInteger("AutoCheck", value);
    Check(registry.ValueExists("AutoCheck"));
    Check(registry.ReadInteger("AutoCheck") == value);
    registry.CloseKey();
    Check(registry.KeyExists(key));
    Check(registry.DeleteKey(key));
    Check(!registry.KeyExists(key));
    return 0;
}
