-- orlinda-service's first schema on SQLite: greeting texts, reported usage and feedback.
-- sql/postgresql/ holds the same schema in PostgreSQL's words; change both together.

CREATE TABLE greetings (
    wish_id  INTEGER PRIMARY KEY,        -- the number the clients know the text by (> 0)
    holiday  INTEGER NOT NULL DEFAULT 0, -- 1 birthday, 2 wedding anniversary, else the holiday; 0 any
    sex      INTEGER NOT NULL DEFAULT 0, -- 0 any, 1 a man, 2 a woman
    style    INTEGER NOT NULL DEFAULT 0, -- 0 any, 1 "Ты", 2 "Вы"
    target   INTEGER NOT NULL DEFAULT 0, -- 0 any, else the relation 1..13
    min_age  INTEGER NOT NULL DEFAULT 0,
    max_age  INTEGER NOT NULL DEFAULT 0,
    body     TEXT    NOT NULL            -- UTF-8, lines joined by "\n"
);
CREATE INDEX greetings_by_holiday ON greetings (holiday, wish_id);

-- What the clients reported sending, numbered in the order it arrived. Only what the
-- protocol carries: a name's checksum, the occasion, the text's number, the year.
CREATE TABLE usage (
    number   INTEGER PRIMARY KEY,
    identity INTEGER NOT NULL,
    holiday  INTEGER NOT NULL,
    wish     INTEGER NOT NULL,
    year     INTEGER NOT NULL
);

CREATE TABLE feedback (
    id        INTEGER PRIMARY KEY,
    received  TEXT    NOT NULL,          -- UTC, "YYYY-MM-DD HH:MM:SS"
    message   TEXT    NOT NULL,
    sender    TEXT    NOT NULL,
    debug     TEXT    NOT NULL,
    is_read   INTEGER NOT NULL DEFAULT 0
);
