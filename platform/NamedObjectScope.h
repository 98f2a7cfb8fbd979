#pragma once
// Named sections, events and mutexes live in a namespace of their own user, as the objects of a
// Windows session do: the system-wide name is built from the user id, a scope and the object's
// name, so two users never meet, and a process (a test, say) that sets a scope of its own never
// meets the objects of another. The peers that open the objects must use the same scope.
// Thread-safe.
#include <string>

namespace platform {

// The scope of every named object made or opened afterwards; empty text is the default scope.
// Returns the scope it replaced. Letters, digits, "-" and "_" only; other scopes are refused
// (the old scope stays and is returned).
std::wstring SetNamedObjectScope(const std::wstring& scope);
std::wstring NamedObjectScope();

// Kinds of named objects; each has a namespace of its own, so a section and a mutex of the same
// name are two objects.
enum class NamedObjectKind { Section, Event, Mutex };

// The system-wide name of an object in UTF-8, or empty text for a name that cannot be used
// (empty, containing a separator, or too long). On Linux "/movelo.<uid>.<scope>.<kind>.<name>".
// On Windows the session's own namespace keeps users apart, and the name is the object's name as
// it is, "Local\<name>", so that programs we start can open it by that name (the framework
// installer opens its section and events by the names on its command line); a scope set by a test
// comes first ("Local\movelo.<scope>.<name>"), and the three kinds share one namespace there.
std::string SystemObjectName(NamedObjectKind kind, const std::wstring& name);

// A name nobody can know before this call: `prefix`, "-" and 128 random bits written like a
// GUID ("prefix-1A2B3C4D-..."). Objects named so cannot be created first by another program
// waiting for them. Empty text when the system gives no random bits.
std::wstring FreshObjectName(const std::wstring& prefix);

// The security descriptors (SDDL) of the Windows named objects, as pure rules so that the
// decision is testable where a second account or an integrity level cannot be had.
// The chainer's objects: full access for `userSid` (the token user, "S-1-5-...") alone, nothing
// inherited; when `elevated`, a high mandatory label as well, so that the same user's unelevated
// programs can neither write nor read them. Empty text for an empty SID.
std::wstring PrivateObjectSddl(const std::wstring& userSid, bool elevated);
// The single-instance guard: elevated, owned by and open to SYSTEM and the Administrators only;
// not elevated, open to `userSid` alone (empty text for an empty SID then).
std::wstring InstanceGuardSddl(const std::wstring& userSid, bool elevated);

// Whether an instance guard found under our name was made by an installer: its owner is SYSTEM or
// the Administrators (or, when we are not elevated, our own user). Anything else was made by a
// program that took the name first; it holds nothing.
bool IsInstallerGuardOwner(const std::wstring& ownerSid, const std::wstring& userSid, bool elevated);

}  // namespace platform
