/*
 * Listener callbacks do nothing by default, so an implementer overrides just the ones it needs;
 * registrations sit in a plain list of unowned pointers, without locking.
 */
#include "ui/properties/PropertyPageComponent.h"

namespace vexo
{
void PropertyPageComponent::Listener::propertiesApplied (PropertyPageComponent*, PropertyContainer&) {}

void PropertyPageComponent::Listener::propertyValueEdited (PropertyPageComponent*, int, const Variant&) {}

void PropertyPageComponent::addListener (Listener* listener)
{
    listeners.push_back (listener);
}

void PropertyPageComponent::removeListener (Listener* listener)
{
    listeners.remove (listener);
}
} // namespace vexo
