/*
 * Builds the taskbar jump list through the shell's COM interfaces, so COM must be initialised on
 * the calling thread. UpdateJumpList opens a list, turns each entry of JumpListTasks into a shell
 * link to this executable, appends the collected links as one category and commits. Picking a task
 * starts the executable with that task's argument, which ParseLaunchOption recognises.
 */
#include "app/JumpList.h"

#include "dialogs/Startup.h"
#include "draw/Handles.h"
#include "settings/Settings.h"

#include <windows.h>
#include <objectarray.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <string>

namespace {
void AddJumpListTask(IObjectCollection* collection, const std::wstring& exePath, const JumpListTask& task) {
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.put_void()))) {
        return;
    }
    link->SetPath(exePath.c_str());
    link->SetArguments(task.arguments);
    link->SetDescription(task.description);
    link->SetIconLocation(exePath.c_str(), 0);
    ComPtr<IPropertyStore> store;
    if (SUCCEEDED(link->QueryInterface(IID_IPropertyStore, store.put_void()))) {
        PROPVARIANT title;
        PropVariantInit(&title);
        // SHStrDupW allocates the copy with the COM task allocator, and PropVariantClear frees it.
        // The type is set only after the copy succeeded, so after a failure the clear sees
        // VT_EMPTY and frees nothing.
        if (SUCCEEDED(SHStrDupW(task.title, &title.pwszVal))) {
            title.vt = VT_LPWSTR;
            store->SetValue(PKEY_Title, title);
            store->Commit();
        }
        PropVariantClear(&title);
    }
    // A link whose title could not be set still starts the program.
    collection->AddObject(link.get());
}
} // namespace

// The arguments must match the strings ParseLaunchOption compares with, or a picked task counts as
// a plain start.
std::vector<JumpListTask> JumpListTasks(bool includeExit) {
    std::vector<JumpListTask> tasks{{L"ウィンドウ一覧", L"--show-windows", L"ウィンドウ一覧を表示"}};
    if (includeExit) {
        tasks.push_back({L"終了", L"--exit-app", L"Sorvin を終了"});
    }
    return tasks;
}

void UpdateJumpList(bool includeExit) {
    if (IsTestInstance()) {
        return;
    }
    ComPtr<ICustomDestinationList> list;
    if (FAILED(CoCreateInstance(CLSID_DestinationList, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICustomDestinationList, list.put_void()))) {
        return;
    }
    UINT minSlots = 0;
    ComPtr<IObjectArray> removed;
    // Nothing changes on the taskbar until CommitList, so returning here keeps the previous list.
    if (FAILED(list->BeginList(&minSlots, IID_IObjectArray, removed.put_void()))) {
        return;
    }
    ComPtr<IObjectCollection> collection;
    if (SUCCEEDED(CoCreateInstance(CLSID_EnumerableObjectCollection, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IObjectCollection, collection.put_void()))) {
        const std::wstring exePath = ModulePath();
        for (const JumpListTask& task : JumpListTasks(includeExit)) {
            AddJumpListTask(collection.get(), exePath, task);
        }
        ComPtr<IObjectArray> tasks;
        // AppendCategory takes the read-only array interface, which the same collection object
        // also provides.
        if (SUCCEEDED(collection->QueryInterface(IID_IObjectArray, tasks.put_void()))) {
            list->AppendCategory(L"Sorvin", tasks.get());
        }
    }
    // Committed even without the category, which leaves an empty list rather than a stale one.
    list->CommitList();
}
