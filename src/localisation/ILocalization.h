#pragma once
// ILocalization: something that shows localised text and re-reads it from
// LocalizationManager when the text table changes (the text components).
//
// An object registered with LocalizationManager::RegLocalization leaves the
// manager's list when it is destroyed, however it is destroyed, so the list
// never holds a dangling pointer.

class ILocalization {
  public:
    ILocalization() = default;
    ILocalization(const ILocalization&) = delete;
    ILocalization& operator=(const ILocalization&) = delete;
    virtual ~ILocalization();

    // Re-reads the text from the manager.
    virtual void Localize() = 0;
};
