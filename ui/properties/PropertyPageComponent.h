#pragma once

#include "engine/core/PropertyContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <list>

namespace vexo
{
/**
    A settings page: a component that edits the values of a PropertyContainer and tells its listeners
    when the edited values were written back. Message thread only.
*/
class PropertyPageComponent : public juce::Component
{
public:
    /** Implementers outlive their registration. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** After every value of the page was written into the container. */
        virtual void propertiesApplied (PropertyPageComponent* page, PropertyContainer& container);

        /** While the user edits a row, before anything is written. */
        virtual void propertyValueEdited (PropertyPageComponent* page, int propertyId, const Variant& value);
    };

    /** Writes every edited value into the container, then tells the listeners. */
    virtual void applyChanges() = 0;

    /** Appends without a duplicate check. */
    virtual void addListener (Listener* listener);

    /** Removes every registration of the listener. */
    virtual void removeListener (Listener* listener);

protected:
    /** In registration order; not owned. */
    std::list<Listener*> listeners;
};
} // namespace vexo
