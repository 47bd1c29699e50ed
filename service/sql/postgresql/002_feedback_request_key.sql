-- A feedback message's request key, made by the service for each request: a statement sent
-- again after a lost connection finds the row it stored the first time instead of storing
-- it twice. Messages stored before it have none.
ALTER TABLE feedback ADD COLUMN request_key TEXT;
CREATE UNIQUE INDEX feedback_by_request_key ON feedback (request_key);
