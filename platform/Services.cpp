#include "platform/Services.h"

#include <mutex>

#include "platform/RegistryStore.h"

namespace platform {
namespace {

struct ServiceTable {
    std::mutex mtx;
    std::shared_ptr<IRegistry> registry;
    std::shared_ptr<IShellFolders> folders;
    std::shared_ptr<ISystemInfo> info;
};

ServiceTable& Table() {
    static ServiceTable table;
    return table;
}

template <typename T, typename Make>
std::shared_ptr<T> Get(std::shared_ptr<T>& slot, Make make) {
    std::lock_guard<std::mutex> lock(Table().mtx);
    if (!slot) slot = make();
    return slot;
}

template <typename T>
std::shared_ptr<T> Swap(std::shared_ptr<T>& slot, std::shared_ptr<T> next) {
    std::lock_guard<std::mutex> lock(Table().mtx);
    std::swap(slot, next);
    return next;
}

}  // namespace

std::shared_ptr<IShellFolders> ShellFolders() {
    return Get(Table().folders, [] { return std::make_shared<CLinuxShellFolders>(); });
}

std::shared_ptr<ISystemInfo> SystemInformation() {
    return Get(Table().info, [] { return std::make_shared<CLinuxSystemInfo>(); });
}

std::wstring DefaultRegistryRoot() {
    std::wstring state;
    if (!ShellFolders()->StateFolder(state)) return L"";
    return state + L"/registry";
}

std::shared_ptr<IRegistry> Registry() {
    // Made outside the table's lock: the defaults below take it themselves.
    {
        std::lock_guard<std::mutex> lock(Table().mtx);
        if (Table().registry) return Table().registry;
    }
    auto made = std::make_shared<CRegistryStore>(
        DefaultRegistryRoot(), Is64BitArchitecture(SystemInformation()->Native().wProcessorArchitecture));
    std::lock_guard<std::mutex> lock(Table().mtx);
    if (!Table().registry) Table().registry = made;
    return Table().registry;
}

std::shared_ptr<IRegistry> SetRegistry(std::shared_ptr<IRegistry> registry) {
    return Swap(Table().registry, std::move(registry));
}

std::shared_ptr<IShellFolders> SetShellFolders(std::shared_ptr<IShellFolders> folders) {
    return Swap(Table().folders, std::move(folders));
}

std::shared_ptr<ISystemInfo> SetSystemInformation(std::shared_ptr<ISystemInfo> info) {
    return Swap(Table().info, std::move(info));
}

}  // namespace platform
