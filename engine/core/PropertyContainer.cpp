#include "engine/core/PropertyContainer.h"

#include <algorithm>

namespace vexo
{
void PropertyContainer::propertyChanged (int, const Variant&)
{
}

void PropertyContainer::setProperty (int id, const Variant& value, bool notify)
{
    properties[id] = value;

    if (! notify)
        return;

    propertyChanged (id, value);

    // Walk a snapshot so that a listener which removes itself (or another) while being told does not
    // invalidate the walk; one removed meanwhile is skipped rather than called after its removal.
    const auto snapshot = listeners;

    for (auto* listener : snapshot)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->propertyChanged (id, value);
}

void PropertyContainer::setProperty (int id, localization::Language language)
{
    setProperty (id, Variant (language), true);
}

Variant PropertyContainer::getProperty (int id) const
{
    const auto entry = properties.find (id);
    return entry != properties.end() ? entry->second : Variant();
}

bool PropertyContainer::hasProperty (int id) const
{
    return properties.find (id) != properties.end();
}

void PropertyContainer::addListener (Listener* listener)
{
    listeners.push_back (listener);
}

void PropertyContainer::removeListener (Listener* listener)
{
    listeners.remove (listener);
}
} // namespace vexo
