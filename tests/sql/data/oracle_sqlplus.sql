REM Oracle script with SQL*Plus-style remarks
REMARK it's allowed to have quotes here; and semicolons
PROMPT creating objects;
SET TERM //
CREATE OR REPLACE PACKAGE BODY emp_pkg AS
  PROCEDURE raise_salary(p_id NUMBER) IS
  BEGIN
    UPDATE emp SET sal = sal * 1.1 WHERE empno = p_id; -- 10%; rounded
    DBMS_OUTPUT.PUT_LINE(q'[Raised; it's done]');
  END;
END emp_pkg;
//
SET TERM ;
  rem indented remark; still a remark
select q'{a;b}', nq'!c;d!', N'e;f', 'g''h;' from dual;
select v$session.sid from v$session where username = 'SCOTT';
