#pragma once
// Cards are made from the message loop a few at a time: the first show at once, and requests,
// input and paints are served while thousands are still to come.
#include "settings/CardRecord.h"

#include <windows.h>

#include <cstddef>
#include <vector>

constexpr UINT_PTR kCardMakingTimerId = 49375;

// Queues the cards of the records, makes a first step of them now and the rest in steps on the
// timer of `window`. Records queued later, as from a settings file read after start-up, join the
// end of the queue. Each record must stay in Settings() until its card is made.
void MakeCardsInSteps(HWND window, const std::vector<CardRecord*>& records);
// One step, for WM_TIMER with kCardMakingTimerId.
void MakeNextCards(HWND window);
// How many cards are still to be made.
size_t CardsStillToMake();
