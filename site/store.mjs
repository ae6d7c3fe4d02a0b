// The site's lasting state: members, sign-in sessions and credited sittings,
// in one SQLite file so that a restarted site remembers what it counted.
import Database from 'better-sqlite3';
import { join } from 'node:path';

const SCHEMA = `
CREATE TABLE IF NOT EXISTS members (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  first_name TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS credits (
  client_session_uuid TEXT PRIMARY KEY,
  member_id INTEGER NOT NULL,
  duration_minutes INTEGER NOT NULL,
  started_at TEXT NOT NULL,
  completed_at TEXT NOT NULL,
  client TEXT NOT NULL,
  credited_at TEXT NOT NULL
);
`;

export function openStore(dataDir) {
  const db = new Database(join(dataDir, 'site.sqlite'));
  db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  db.exec(SCHEMA);

  const q = {
    memberByName: db.prepare('SELECT id, first_name AS firstName FROM members WHERE first_name = ?'),
    memberById: db.prepare('SELECT id, first_name AS firstName FROM members WHERE id = ?'),
    addMember: db.prepare('INSERT INTO members (first_name) VALUES (?)'),
    addMemberWithId: db.prepare('INSERT OR REPLACE INTO members (id, first_name) VALUES (?, ?)'),
    addSession: db.prepare('INSERT INTO sessions (id, member_id, created_at) VALUES (?, ?, ?)'),
    sessionMember: db.prepare(`SELECT m.id, m.first_name AS firstName FROM sessions s
                               JOIN members m ON m.id = s.member_id WHERE s.id = ?`),
    dropSession: db.prepare('DELETE FROM sessions WHERE id = ?'),
    isCredited: db.prepare('SELECT 1 FROM credits WHERE client_session_uuid = ?'),
    credit: db.prepare(`INSERT OR IGNORE INTO credits
      (client_session_uuid, member_id, duration_minutes, started_at, completed_at, client, credited_at)
      VALUES (@client_session_uuid, @member_id, @duration_minutes, @started_at, @completed_at, @client, @credited_at)`),
    credits: db.prepare('SELECT * FROM credits ORDER BY credited_at, rowid'),
    creditDays: db.prepare(`SELECT DISTINCT substr(completed_at, 1, 10) AS day FROM credits
                            WHERE member_id = ? ORDER BY day DESC`),
  };

  function memberNamed(firstName) {
    const found = q.memberByName.get(firstName);
    if (found) return found;
    const { lastInsertRowid } = q.addMember.run(firstName);
    return { id: Number(lastInsertRowid), firstName };
  }

  // Credits each new identifier once; an identifier seen before (in an earlier
  // request or earlier in this one) is reported as a duplicate.
  const creditBatch = db.transaction((memberId, client, entries, now) => {
    const fresh = [];
    const duplicates = [];
    for (const e of entries) {
      const row = { ...e, member_id: memberId, client, credited_at: now };
      if (q.credit.run(row).changes === 1) fresh.push(e.client_session_uuid);
      else duplicates.push(e.client_session_uuid);
    }
    return { fresh, duplicates };
  });

  // Consecutive days (UTC, by completion) with a credited sitting, ending today or yesterday.
  function currentStreak(memberId, now = new Date()) {
    const days = new Set(q.creditDays.all(memberId).map((r) => r.day));
    const day = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate()));
    const key = () => day.toISOString().slice(0, 10);
    if (!days.has(key())) day.setUTCDate(day.getUTCDate() - 1);
    let streak = 0;
    while (days.has(key())) {
      streak += 1;
      day.setUTCDate(day.getUTCDate() - 1);
    }
    return streak;
  }

  return {
    memberNamed,
    setMembers: db.transaction((members) =>
      members.map((m) => {
        if (m.id === undefined) return memberNamed(m.firstName);
        q.addMemberWithId.run(m.id, m.firstName);
        return { id: m.id, firstName: m.firstName };
      })),
    memberById: (id) => q.memberById.get(id) ?? null,
    startSession(sessionId, memberId) {
      q.addSession.run(sessionId, memberId, new Date().toISOString());
    },
    sessionMember: (sessionId) => q.sessionMember.get(sessionId) ?? null,
    endSession: (sessionId) => q.dropSession.run(sessionId),
    isCredited: (uuid) => Boolean(q.isCredited.get(uuid)),
    creditBatch: (memberId, client, entries) => creditBatch(memberId, client, entries, new Date().toISOString()),
    currentStreak,
    credits: () => q.credits.all(),
    clear: db.transaction(() => {
      db.exec('DELETE FROM sessions; DELETE FROM credits; DELETE FROM members;');
      db.exec("DELETE FROM sqlite_sequence WHERE name = 'members'");
    }),
    close: () => db.close(),
  };
}
