#pragma once

/// The owner of one resource kind towards the spooler: it decides where a loaded asset of the kind
/// lives. At its least behaviour only its identity matters; the slot operations come with the spooler.
class SpoolKindOwner
{
public:
    virtual ~SpoolKindOwner() = default;
};
