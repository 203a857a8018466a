#pragma once
// The restore dialog: the rolling backups newest first, the cards of the chosen one, and the way back
// for some of them (as new cards beside today's) or for all (in place of today's, after a question).
#include "settings/CardRecord.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// What the owner of the cards does with the user's choice.
struct RestoreChoices {
    // Brings these records back as cards of their own; how many of them took a new id because a
    // current card has theirs.
    virtual size_t RestoreCards(std::vector<std::unique_ptr<CardRecord>> records) = 0;
    // Replaces every current card with these, after a snapshot of the current ones.
    virtual void RestoreAll(std::vector<std::unique_ptr<CardRecord>> records) = 0;

  protected:
    ~RestoreChoices() = default;
};

// Runs the dialog on the backups of folder until it is closed; owner may be null.
void RunRestoreDialog(HWND owner, const std::wstring& folder, RestoreChoices& choices);
// Brings the running dialog to the front, if there is one.
void BringRestoreDialogToFront();
