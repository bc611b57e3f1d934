-- The local database "nersery.mdb": every table of the station, the rows of the two code tables and the
-- indexes of the look-ups. Codes and numbers are TEXT so that "0101" stays "0101"; photographs are BLOBs of
-- any length. No key, reference or NOT NULL: the writers look before they insert, and recording a handover
-- or an attendance must never be refused. kv_day and kv_time are functions that every connection of the
-- program registers (platform/ado/adosql.h); this file is run by tools/mkdb.

CREATE TABLE Grade (
  SNo INTEGER PRIMARY KEY AUTOINCREMENT,
  gradecode TEXT, GradeName TEXT, Addr TEXT, LinkMan TEXT, LinkTel TEXT
);
CREATE INDEX Grade_gradecode ON Grade (gradecode);
CREATE INDEX Grade_GradeName ON Grade (GradeName);

CREATE TABLE Class (
  SNo INTEGER PRIMARY KEY AUTOINCREMENT,
  Classcode TEXT, ClassName TEXT, Gradecode TEXT, Addr TEXT, LinkMan TEXT, LinkTel TEXT
);
CREATE INDEX Class_Classcode ON Class (Classcode);
CREATE INDEX Class_Gradecode ON Class (Gradecode);
CREATE INDEX Class_ClassName ON Class (ClassName);

CREATE TABLE EduCode (GradeCode TEXT, ClassCode TEXT);
CREATE INDEX EduCode_GradeCode ON EduCode (GradeCode);
CREATE INDEX EduCode_ClassCode ON EduCode (ClassCode);

CREATE TABLE Tab_StudentInfo (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  UserID TEXT, StuNo TEXT, StuName TEXT, StuYear TEXT, StuDateOfBirth TEXT, StuSex TEXT, StuAddr TEXT,
  StuTel TEXT, StuStartSChDate TEXT, StuStates TEXT, StuGraduationTime TEXT, Gradecode TEXT, Classcode TEXT,
  StuRemark TEXT, StuImage BLOB
);
CREATE INDEX Tab_StudentInfo_StuNo ON Tab_StudentInfo (StuNo);
CREATE INDEX Tab_StudentInfo_UserID ON Tab_StudentInfo (UserID);
CREATE INDEX Tab_StudentInfo_Gradecode ON Tab_StudentInfo (Gradecode);
CREATE INDEX Tab_StudentInfo_Classcode ON Tab_StudentInfo (Classcode);

CREATE TABLE Tab_FamilyInfo (
  SerialNo INTEGER PRIMARY KEY AUTOINCREMENT,
  FamilyNo TEXT, UserID TEXT, ElecLabelNo TEXT, fName TEXT, fSex TEXT, fChengHu TEXT, fIdCard TEXT, fTel TEXT,
  fCompany TEXT, StuNo TEXT, fHandlCardTime TEXT, States TEXT, Remark TEXT, fImage BLOB
);
CREATE INDEX Tab_FamilyInfo_FamilyNo ON Tab_FamilyInfo (FamilyNo);
CREATE INDEX Tab_FamilyInfo_UserID ON Tab_FamilyInfo (UserID);
CREATE INDEX Tab_FamilyInfo_ElecLabelNo ON Tab_FamilyInfo (ElecLabelNo);
CREATE INDEX Tab_FamilyInfo_StuNo ON Tab_FamilyInfo (StuNo);

CREATE TABLE Tab_TeacherInfo (
  iNo INTEGER PRIMARY KEY AUTOINCREMENT,
  wkNo TEXT, UserID TEXT, wkName TEXT, wkYear TEXT, wkSex TEXT, wkJob TEXT, GradeCode TEXT, ClassCode TEXT,
  wkIDCARD TEXT, wkTel TEXT, wkAcaTitle TEXT, wkPolitiStatus TEXT, reMark TEXT, State TEXT, wkImage BLOB
);
CREATE INDEX Tab_TeacherInfo_wkNo ON Tab_TeacherInfo (wkNo);
CREATE INDEX Tab_TeacherInfo_UserID ON Tab_TeacherInfo (UserID);
CREATE INDEX Tab_TeacherInfo_GradeCode ON Tab_TeacherInfo (GradeCode);
CREATE INDEX Tab_TeacherInfo_ClassCode ON Tab_TeacherInfo (ClassCode);

CREATE TABLE Tab_ElecLabelInfo (
  ElecLabel TEXT, ElecLabelNo TEXT, CardTypeCode TEXT, CardStatus TEXT, fHandlCardTime TEXT
);
CREATE INDEX Tab_ElecLabelInfo_ElecLabel ON Tab_ElecLabelInfo (ElecLabel);
CREATE INDEX Tab_ElecLabelInfo_ElecLabelNo ON Tab_ElecLabelInfo (ElecLabelNo);

CREATE TABLE Tab_TCherCardInfo (
  SerialNo INTEGER PRIMARY KEY AUTOINCREMENT,
  TCherNo TEXT, ElecLabelNo TEXT, wkNo TEXT, UserID TEXT, fHandlCardTime TEXT, Remark TEXT
);
CREATE INDEX Tab_TCherCardInfo_ElecLabelNo ON Tab_TCherCardInfo (ElecLabelNo);
CREATE INDEX Tab_TCherCardInfo_wkNo ON Tab_TCherCardInfo (wkNo);

CREATE TABLE Tab_StopCardInfo (
  ElecLabelNo TEXT, Person TEXT, StuNo TEXT, CardTypeCode TEXT, CardStatus TEXT, fHandlCardTime TEXT
);
CREATE INDEX Tab_StopCardInfo_ElecLabelNo ON Tab_StopCardInfo (ElecLabelNo);

CREATE TABLE Tab_CardTypeInfo (CardTypeCode TEXT, CardTypeName TEXT);
INSERT INTO Tab_CardTypeInfo (CardTypeCode, CardTypeName) VALUES ('01', '教师卡'), ('02', '家长卡');

CREATE TABLE Tab_CardStatusInfo (CardStatus TEXT, StatusName TEXT);
INSERT INTO Tab_CardStatusInfo (CardStatus, StatusName) VALUES ('0', '未使用'), ('1', '使用中'), ('2', '停用');

CREATE TABLE Tab_HistoryInfo (
  SerialNo INTEGER PRIMARY KEY AUTOINCREMENT,
  HistoryNo TEXT, ElecLabelNo TEXT, UserID TEXT, SwingCardTime TEXT, IdCardType TEXT
);
CREATE INDEX Tab_HistoryInfo_HistoryNo ON Tab_HistoryInfo (HistoryNo, IdCardType);
CREATE INDEX Tab_HistoryInfo_UserID ON Tab_HistoryInfo (UserID);
-- The history windows select one calendar day, the statistics a range of days: both over the swipe time's
-- normalised form, since the handover times are written without padding ("2016-3-7 8:5:9").
CREATE INDEX Tab_HistoryInfo_Day ON Tab_HistoryInfo (kv_day(SwingCardTime));
CREATE INDEX Tab_HistoryInfo_Time ON Tab_HistoryInfo (kv_time(SwingCardTime));

CREATE TABLE Operator (
  OpNo INTEGER PRIMARY KEY AUTOINCREMENT,
  OpName TEXT, OpPwd TEXT, CreateTime TEXT
);
CREATE INDEX Operator_OpName ON Operator (OpName);

CREATE TABLE wp_user (id TEXT, fullname TEXT, sex TEXT, year TEXT, tel TEXT, addr TEXT);
CREATE INDEX wp_user_tel ON wp_user (tel);

CREATE TABLE wp_nursery (id TEXT, nuid TEXT, title TEXT);
CREATE INDEX wp_nursery_nuid ON wp_nursery (nuid);
