#pragma once
// Two workstations on one user list: the list a user window stores is the stored one with that
// window's own changes applied, never the whole list it loaded.
#include <QStringList>
#include <functional>

namespace login {

// The plain records ("name-password*level") stored now, in their stored order.
QStringList StoredUserRecords();

struct MergedUsers {
    QStringList records;       // the list to store
    QStringList keptElsewhere; // names whose account stays as another workstation stored it
};

// The window loaded `loaded` and its user edited it into `edited`; meanwhile the store came to
// hold `stored`. The accounts removed here leave the stored list, the ones added here join it
// at its end, every other stored account stays. An account removed here that was changed
// elsewhere, and an account added here under a name stored elsewhere meanwhile, stay as
// stored and are named in keptElsewhere.
MergedUsers MergeUserLists(const QStringList& loaded, const QStringList& edited, const QStringList& stored);

// Runs body (a read of the stored list, a merge and its write) while no other program on this
// settings store runs its own.
void WithUserListLocked(const std::function<void()>& body);

} // namespace login
