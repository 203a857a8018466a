#pragma once
// How a card of a backup comes back beside today's cards without overwriting any of them.
#include "settings/CardRecord.h"

#include <memory>
#include <string>
#include <vector>

// When a current card has the restored card's windowId, the restored one takes newId and sits 28 px
// right of and below that card (with its size), so both are seen; otherwise it keeps its id and place.
// True when it took the new id.
bool PlaceRestoredRecord(CardRecord& restored, const std::vector<std::unique_ptr<CardRecord>>& current,
                         const std::wstring& newId);
