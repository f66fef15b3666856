// Package: the resource locators and finding a key's locations through them.
#include "content/Package.h"

namespace content {

void Package::AddResourceLocator(LocatorPtr locator) {
    // Null locators are dropped here, so the lookup loops can call each entry without a check.
    if (locator) locators_.push_back(std::move(locator));
}

void Package::RemoveResourceLocator(const LocatorPtr& locator) { std::erase(locators_, locator); }

void Package::ClearResourceLocators() { locators_.clear(); }

// The first locator that knows the key wins and later ones aren't asked, so the order of adding is
// the order of priority.
bool Package::Locate(std::string_view key, const ResourceType& type, LocationList& out) const {
    for (const auto& l : locators_) {
        if (l->Locate(key, type, out)) return true;
    }
    return false;
}

// Gives the first match, or null when there is none.
LocationPtr Package::Locate(std::string_view key, const ResourceType& type) const {
    LocationList list;
    if (!Locate(key, type, list) || list.empty()) return nullptr;
    return list.front();
}

}  // namespace content
