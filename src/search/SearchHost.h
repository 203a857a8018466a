#pragma once
// What the program hands the search window: the cards as they are now, and what becomes of a row
// the user picks. The window lives below the program and never looks at its cards itself.
#include <windows.h>

#include <cstddef>
#include <string>

class SearchIndex;

struct SearchHost {
    // Puts every card into the index, hidden ones too: BeginRefresh, one Put per card, EndRefresh.
    virtual void ListCards(SearchIndex& index) = 0;
    // The colour the window takes from the cards.
    virtual COLORREF WindowColor() = 0;
    // The tile `tile` of the shortcut card `cardId` is opened as a double click on it opens it.
    virtual void OpenShortcut(const std::wstring& cardId, size_t tile) = 0;
    // The card comes to the front, shown if it was hidden, with line `line` of its memo selected
    // (a shortcut card just comes to the front).
    virtual void ShowLineInCard(const std::wstring& cardId, size_t line) = 0;

  protected:
    ~SearchHost() = default;
};
