#pragma once
// The taskbar jump list: a "Sorvin" category with the window-list task and, while running, the exit task.
#include <vector>

struct JumpListTask {
    const wchar_t* title;
    const wchar_t* arguments;
    const wchar_t* description;
};

// The tasks in list order; the exit task only while the program runs.
std::vector<JumpListTask> JumpListTasks(bool includeExit);
// Replaces the jump list; a test instance leaves the real instance's list alone.
void UpdateJumpList(bool includeExit);
