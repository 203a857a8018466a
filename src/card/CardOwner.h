#pragma once
// What a card knows of the application that owns it, handed to the card at creation as the card is
// handed to its panel through PanelHost. The owner keeps the list of cards and whatever shows that
// list; a card asks it for the changes of which cards exist and tells it what others may show.
#include "settings/CardRecord.h"

struct CardWindow;

struct CardOwner {
    // The add menu: a new card of that kind in the look and size of `source`, placed beside it.
    virtual void AddCardBeside(CardWindow& source, CardKind kind) = 0;
    // The close menu's delete: the card and its record go, without a question. Frees `card`.
    virtual void DeleteCard(CardWindow& card) = 0;
    // The card's title or its visibility changed.
    virtual void CardChanged(CardWindow& card) = 0;
    // What the card's record holds of its content changed (the memo's text, the pinned paths).
    virtual void ContentChanged(CardWindow& card) = 0;
    // The settings dialog stored the program-wide settings (the hot keys among them).
    virtual void ProgramSettingsChanged() = 0;

  protected:
    ~CardOwner() = default;
};
