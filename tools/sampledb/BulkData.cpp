/*
 * Fills the sample database with generated families and then with conduct incidents. Each family
 * draws its size, a home address and one or two parents, then places each child in a school by
 * share and writes the person, enrolment, relations, lockers, schedule, grades, attendance and
 * health rows. Each child is kept as a BulkStudent, first per family to link siblings, then in one
 * list from which the incident pass picks offenders and victims. Every choice comes from the
 * shared rng, and ids come from the context's id helpers.
 */
#include "GeneratorContext.h"
#include "SampleIds.h"

namespace sampledb {

namespace {

struct BulkStudent {
    long long student = 0;
    long long person = 0;
    int school = 0;
};

} // namespace

// Families of one to three children with their parents, in the proportions of a real district: about
// two contacts per student, siblings who share parents (some in other schools), addresses, lockers,
// a timetable with grades, doctors, health records and a school year of attendance.
void GeneratorContext::writeBulkData()
{
    std::vector<BulkStudent> all;
    // Three draws from rng.between(1, 39) joined by dashes, such as "7-22-39".
    auto combination = [&] {
        return std::to_string(rng.between(1, 39)) + "-" + std::to_string(rng.between(1, 39)) + "-"
               + std::to_string(rng.between(1, 39));
    };
    const SampleDate firstDay = currentYear.firstDay;
    for (int remaining = options.students; remaining > 0;) {
        const int roll = rng.below(100);
        // Rolls 0–54 give one child, 55–84 two, 85–99 three, capped by what remains so the total
        // equals options.students: with 2 remaining, a roll of 90 gives 2.
        const int children = std::min(remaining, roll < 55 ? 1 : roll < 85 ? 2 : 3);
        remaining -= children;

        const long long home = insertAddress(rng.percent(30));
        const std::string familyName = typicalPerson(0, true, 40).lastName.text;
        const std::string familySince = (firstDay - rng.between(100, 4000)).iso();
        std::vector<std::pair<long long, int>> parents; // person, relationship
        const bool hasMother = rng.percent(95);
        const bool hasFather = rng.percent(80);
        for (int parent = 0; parent < 2; ++parent) {
            // Slot 0 is the mother when present; slot 1 is the father when present or whenever
            // there is no mother, so every family gets at least one parent.
            if (!(parent == 0 ? hasMother : hasFather || !hasMother))
                continue;
            const bool male = parent == 1;
            PersonRow row = typicalPerson(personId(), male, rng.between(28, 55));
            row.lastName = familyName;
            const int active = rng.below(100);
            // 97 of 100 rolls give "True", 2 give null and 1 gives "False".
            row.active = active < 97 ? Value("True") : active < 99 ? Value() : Value("False");
            // 60% use the home address; of the rest, 25% get a new address and the others none.
            row.mailingAddress = rng.percent(60) ? Value(home) : rng.percent(25) ? Value(insertAddress(true)) : Value();
            if (rng.percent(50))
                row.workAddress = insertAddress(true);
            insertPerson(row);
            homeInfo(row.id, home, familySince, nullptr);
            parents.emplace_back(row.id, male ? ids::relationshipFather : ids::relationshipMother);
        }

        std::vector<BulkStudent> family;
        for (int c = 0; c < children; ++c) {
            const int pick = rng.below(100);
            int schoolIndex = 0;
            // Cumulative shares are compared with the pick; the loop stops at the last index, so
            // the last school takes any remainder. Shares 40, 35, 25 and pick 50 give index 1.
            for (int acc = 0; schoolIndex < int(schools.size()) - 1; ++schoolIndex) {
                acc += schools[schoolIndex].info.share;
                if (pick < acc)
                    break;
            }
            SchoolData& s = schools[schoolIndex];
            const bool male = rng.percent(50);
            const long long personIdValue = personId();
            const long long studentIdValue = studentId();
            // Age is 5 plus the grade minus 1, so a grade 3 student is 7.
            PersonRow row = typicalPerson(personIdValue, male, 5 + rng.between(s.info.lowGrade, s.info.highGrade) - 1);
            row.lastName = familyName;
            row.employer = Value();
            row.mailingAddress = rng.percent(60) ? Value(home) : Value();
            if (rng.percent(2))
                row.workAddress = insertAddress(false);
            if (rng.percent(85))
                row.photo = insertPhoto(rng.percent(80) ? 0 : rng.percent(75) ? 1 : 2);
            insertPerson(row);
            insertStudent(studentIdValue, personIdValue, std::to_string(200000 + studentIdValue));

            const int late = rng.below(100);
            // 95% start on the first day; the rest start 7 days up to weeksBeforeToday weeks
            // later.
            const SampleDate start = late < 95 ? firstDay : firstDay + rng.between(7, calendar::weeksBeforeToday * 7);
            const bool left = rng.percent(3);
            // 3% leave between 1 and today-start days after starting; the others stay enrolled
            // through today.
            const SampleDate end = left ? start + rng.between(1, today - start) : today;
            enrol(studentIdValue, s.info.id, start.iso(), left ? Value(end.iso()) : Value());
            homeInfo(personIdValue, home, familySince, nullptr);
            for (auto [parent, relationshipType] : parents) {
                const int custody = rng.below(100);
                relate(personIdValue, parent, relationshipType,
                       custody < 70 ? Value(ids::custodyFull) : custody < 90 ? Value(ids::custodyJoint) : Value(),
                       familySince, nullptr);
            }

            // Half get a school locker; 60% of the rest (30% overall) get a building locker with
            // five combinations and a padlock.
            if (rng.percent(50)) {
                const long long id = lockerId();
                locker({id, std::to_string(s.info.id) + "-" + std::to_string(id), combination()});
                studentLocker({studentLockerId(), studentIdValue, id, start.iso(), nullptr});
            } else if (rng.percent(60)) {
                const long long id = buildingLockerId();
                buildingLocker({id, s.info.id, "P" + std::to_string(id), rng.between(1, 5), combination(),
                                combination(), combination(), combination(), combination()});
                padlock({padlockId(), studentIdValue, id, 1});
            }

            const auto sections = scheduleStudent(studentIdValue, s);
            for (long long sectionIdValue : sections)
                gradesFor(studentIdValue, sectionIdValue, s.current);
            // Attendance uses the same start and end as the enrolment, so it never falls outside
            // the enrolled span.
            attendanceFor(studentIdValue, s, sections, start, end);

            if (rng.percent(8))
                health({healthId(), studentIdValue, rng.between(1, 6),
                        rng.percent(50) ? Value("Carries an inhaler; see the nurse's plan.") : Value("Monitor")});
            if (rng.percent(40))
                for (int n = rng.between(1, 3); n > 0; --n)
                    immunization({immunizationId(), studentIdValue, rng.between(1, 6),
                                  (today - rng.between(400, 4000)).iso(), rng.percent(20) ? Value("Booster") : Value()});
            if (rng.percent(8))
                visit({visitId(), studentIdValue, rng.between(1, 5),
                       (firstDay + rng.between(0, today - firstDay)).at(rng.between(8, 14), rng.between(0, 59)),
                       rng.percent(50) ? "Headache" : "Scraped knee at recess"});
            if (rng.percent(80)) {
                // A physician is added when none exists yet or on a 5% roll; the phone number ends
                // in 1000 plus the list size, so the first is "(555) 020-1001".
                if (physicians.empty() || rng.percent(5)) {
                    physicians.push_back(physicianId());
                    physician({physicians.back(), rng.pick(std::array{"Alan", "Beth", "Chen", "Dana"}), nullptr,
                               rng.pick(std::array{"Fischer", "Gupta", "Hughes", "Ivanova"}), "10 Clinic Road",
                               nullptr, "Springfield", "NY", "12345", "(555) 020-" + std::to_string(1000 + physicians.size())});
                }
                physicianLink({physicianLinkId(), studentIdValue, rng.pick(physicians)});
            }
            family.push_back({studentIdValue, personIdValue, s.info.id});
        }
        // Every ordered pair is related, so three siblings give six sibling rows.
        for (const auto& a : family)
            for (const auto& b : family)
                if (a.person != b.person)
                    relate(a.person, b.person, ids::relationshipSibling, nullptr, familySince, nullptr);
        all.insert(all.end(), family.begin(), family.end());
    }

    // Conduct incidents: one for about every fifteen students, sometimes with a victim.
    const int schoolDaysSoFar = today - currentYear.firstDay;
    // Integer division: 44 students give 2 incidents; the loop does not run when no school days
    // have passed, so rng.below always gets a positive bound.
    for (int i = 0, count = int(all.size()) / 15; i < count && schoolDaysSoFar > 0; ++i) {
        const BulkStudent& offender = rng.pick(all);
        const SampleDate date = currentYear.firstDay + rng.below(schoolDaysSoFar);
        const long long incident = disciplineId();
        const SchoolData& s = school(offender.school);
        discipline({incident, date.iso(), "Incident report " + std::to_string(incident), rng.between(1, 5),
                    rng.pick(s.teachers), rng.percent(3) ? Value(rng.between(1, 3)) : Value(), rng.percent(90) ? 1 : 0});
        // 20% of incidents get two offenses.
        for (int n = rng.percent(20) ? 2 : 1; n > 0; --n)
            offense({offenseId(), incident, rng.between(1, 5)});
        const long long offenderDetail = detailId();
        detail({offenderDetail, incident, offender.person, 1, date.iso(), rng.percent(70) ? 1 : 0, rng.percent(30) ? 1 : 0,
                rng.percent(60) ? 1 : 0, rng.percent(20) ? 1 : 0, rng.percent(50) ? 1 : 0});
        if (rng.percent(40)) {
            const BulkStudent& victim = rng.pick(all);
            // A victim drawn equal to the offender is skipped, so fewer than 40% of incidents get
            // a victim row.
            if (victim.person != offender.person)
                detail({detailId(), incident, victim.person, 0, date.iso(), 1, 0, 1, 0, 0});
        }
        const long long dispositionIdValue = dispositionId();
        disposition({dispositionIdValue, rng.between(1, 4), rng.between(1, 3), rng.between(0, 10)});
        dispositionLink({dispositionLinkId(), offenderDetail, dispositionIdValue});
        const SampleDate assigned = date + rng.between(1, 3);
        // The served date is filled only when the assigned date, 1 to 3 days after the incident,
        // is not after today.
        disciplineDate({disciplineDateId(), dispositionIdValue, assigned.iso(),
                        assigned <= today ? Value(assigned.iso()) : Value(), timeOfDay(15, rng.percent(50) ? 0 : 30)});
    }
}

} // namespace sampledb
