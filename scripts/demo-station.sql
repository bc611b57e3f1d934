-- What an operator enters at the demo station before its first handover, written into the local database
-- (build/bin/nersery.mdb) by scripts/run.sh: the grade and the class that the platform import puts the demo's
-- children in ("01", "0101"), and a parent card issued to the demo parent 李建国 (platform user 201, the father of
-- 李小明, platform user 101) and bound to him. The card's identity is "DEMO0001": `./cardtool put --id DEMO0001`.
--
-- The import (after a login with the demo account) adds the children and updates the parents that it finds by
-- UserID: it writes neither a parent's card number nor a child's grade and class, so the parent row made here
-- for user 201 keeps its card and the children keep the grade and class given here. Nothing is changed when the
-- rows exist already, so running this again (each start of scripts/run.sh) keeps what an operator changed since.
--   sqlite3 -bail build/bin/nersery.mdb < scripts/demo-station.sql
BEGIN;

INSERT INTO EduCode (GradeCode, ClassCode)
  SELECT '01', '0101' WHERE NOT EXISTS (SELECT 1 FROM EduCode WHERE ClassCode = '0101');
INSERT INTO Grade (gradecode, GradeName)
  SELECT '01', '小班' WHERE NOT EXISTS (SELECT 1 FROM Grade WHERE gradecode = '01');
INSERT INTO Class (Classcode, ClassName, Gradecode)
  SELECT '0101', '小一班', '01' WHERE NOT EXISTS (SELECT 1 FROM Class WHERE Classcode = '0101');

-- The card: a parent card ("02" and a number of a day long past, so that no number the station draws meets it),
-- in use ("1").
INSERT INTO Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus, fHandlCardTime)
  SELECT 'DEMO0001', '022000010100001', '02', '1', '2000-1-1 8:0:0'
  WHERE NOT EXISTS (SELECT 1 FROM Tab_ElecLabelInfo WHERE ElecLabel = 'DEMO0001');

-- The parent, keyed as the import keys him (UserID 201), with the card bound; a parent row that exists without
-- a card gets this one.
INSERT INTO Tab_FamilyInfo (FamilyNo, UserID, ElecLabelNo, fName, fChengHu, StuNo, fHandlCardTime, States)
  SELECT '201', '201', '022000010100001', '李建国', '爸爸', '101', '2000-1-1 8:0:0', '1'
  WHERE NOT EXISTS (SELECT 1 FROM Tab_FamilyInfo WHERE UserID = '201');
UPDATE Tab_FamilyInfo SET ElecLabelNo = '022000010100001', fHandlCardTime = '2000-1-1 8:0:0'
  WHERE UserID = '201' AND COALESCE(ElecLabelNo, '') = '';

COMMIT;
