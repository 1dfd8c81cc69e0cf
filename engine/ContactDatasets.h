#pragma once

#include "engine/Dataset.h"

// The people related to each student: sibling links, contacts, the contacts' three addresses and
// the student's doctors.
namespace contacts {
extern const dataset::Dataset SiblingContacts;
extern const dataset::Dataset Siblings;
extern const dataset::Dataset Contacts;
extern const dataset::Dataset HomeAddress;
extern const dataset::Dataset MailingAddress;
extern const dataset::Dataset WorkAddress;
extern const dataset::Dataset Doctor;
} // namespace contacts
