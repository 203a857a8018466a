#include "app/CardMaking.h"

#include "app/CardRegistry.h"
#include "card/CardWindow.h"

#include <deque>

namespace {
// A step makes cards for about this long (always at least one). The timer's message comes only
// when no input, paint or posted message waits, so everything else goes between two steps.
constexpr ULONGLONG kStepBudgetMs = 30;
// The first step, before the loop runs, is longer, so that a usual handful of cards all come up
// together, the first of them in front.
constexpr ULONGLONG kFirstStepBudgetMs = 250;
// While cards keep coming, an open window list is refilled at most this often: a refill of a
// long list costs more than a step.
constexpr ULONGLONG kListRefreshIntervalMs = 1000;

struct MakingState {
    std::deque<CardRecord*> waiting;
    bool firstBroughtForward = false;
    HWND firstWindow = nullptr;
    ULONGLONG lastListRefresh = 0;
};

MakingState& State() {
    static MakingState state;
    return state;
}

// Cards shown later lie above the first one; it goes back in front unless the user moved on.
void BringFirstForwardAgain() {
    const HWND first = State().firstWindow;
    if (first == nullptr || GetForegroundWindow() != first) {
        return;
    }
    for (const auto& card : CardRegistry()) {
        if (card->window == first) {
            card->BringToFront();
            return;
        }
    }
}

void MakeStep(HWND window, ULONGLONG budgetMs) {
    MakingState& state = State();
    const ULONGLONG start = GetTickCount64();
    CardWindow* first = nullptr;
    size_t made = 0;
    do {
        CardRecord* record = state.waiting.front();
        state.waiting.pop_front();
        if (CardWindow* card = CreateCardWindow(record)) {
            if (first == nullptr && !state.firstBroughtForward) {
                card->ShowInFront();
            } else {
                card->ShowNoActivate();
            }
            ++made;
            if (first == nullptr) {
                first = card;
            }
        }
    } while (!state.waiting.empty() && GetTickCount64() - start < budgetMs);
    const bool madeAny = made > 0;

    if (first != nullptr && !state.firstBroughtForward) {
        state.firstBroughtForward = true;
        state.firstWindow = first->window;
        // The cards shown after it lie above it.
        if (made > 1) {
            first->BringToFront();
        }
    } else if (madeAny && state.waiting.empty()) {
        BringFirstForwardAgain();
    }
    const ULONGLONG now = GetTickCount64();
    if (madeAny && (state.waiting.empty() || now - state.lastListRefresh >= kListRefreshIntervalMs)) {
        state.lastListRefresh = now;
        NotifyWindowListChanged();
    }
    if (state.waiting.empty()) {
        KillTimer(window, kCardMakingTimerId);
    }
}
} // namespace

void MakeCardsInSteps(HWND window, const std::vector<CardRecord*>& records) {
    MakingState& state = State();
    const bool idle = state.waiting.empty();
    state.waiting.insert(state.waiting.end(), records.begin(), records.end());
    if (state.waiting.empty()) {
        return;
    }
    if (idle) {
        MakeStep(window, state.firstBroughtForward ? kStepBudgetMs : kFirstStepBudgetMs);
    }
    if (!state.waiting.empty()) {
        SetTimer(window, kCardMakingTimerId, USER_TIMER_MINIMUM, nullptr);
    }
}

void MakeNextCards(HWND window) {
    if (State().waiting.empty() || IsExiting()) {
        KillTimer(window, kCardMakingTimerId);
        return;
    }
    MakeStep(window, kStepBudgetMs);
}

size_t CardsStillToMake() {
    return State().waiting.size();
}
