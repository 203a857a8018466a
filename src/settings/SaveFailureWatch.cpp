/*
 * Reduces a run of failed writes to at most one failure notice, followed by one recovery notice,
 * and finds the likely cause from file attributes alone.
 */
#include "settings/SaveFailureWatch.h"

#include "settings/FolderChain.h"

SaveNotice SaveFailureWatch::OnOutcome(WriteOutcome outcome, ULONGLONG nowMs) {
    switch (outcome) {
    case WriteOutcome::Written: {
        const bool wasTold = told_;
        failing_ = false;
        told_ = false;
        return wasTold ? SaveNotice::Working : SaveNotice::None;
    }
    case WriteOutcome::Failed:
        // Only a run's first failure sets its start: failures at 1000, 2000 and 3000 ms give the
        // notice at the third, as 3000 - 1000 reaches the limit.
        if (!failing_) {
            failing_ = true;
            failingSince_ = nowMs;
        }
        if (!told_ && nowMs - failingSince_ >= kLastingSaveFailureMs) {
            told_ = true;
            return SaveNotice::Failing;
        }
        return SaveNotice::None;
    case WriteOutcome::Busy:
    default:
        return SaveNotice::None;
    }
}

void SaveFailureWatch::MarkTold(ULONGLONG nowMs) {
    if (!failing_) {
        failing_ = true;
        failingSince_ = nowMs;
    }
    // Keeps OnOutcome from reporting this failure again, yet lets the next Written return Working.
    told_ = true;
}

SaveProblem DiagnoseSaveFailure(const std::wstring& settingsPath) {
    const DWORD attributes = GetFileAttributesW(settingsPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return SaveProblem::FolderInPlace;
    }
    const DWORD folder = GetFileAttributesW(ParentFolder(settingsPath).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return SaveProblem::FolderMissing;
    }
    return SaveProblem::Other;
}
