/* Firebird isql script: procedures need another terminator */
CREATE TABLE account (id INTEGER NOT NULL PRIMARY KEY, balance NUMERIC(12,2));

SET TERM ^ ;

CREATE PROCEDURE move_money (src INTEGER, dst INTEGER, amount NUMERIC(12,2))
AS
BEGIN
  UPDATE account SET balance = balance - :amount WHERE id = :src;
  UPDATE account SET balance = balance + :amount WHERE id = :dst;
  /* a ^ inside a comment does not end it */
  INSERT INTO log_table VALUES ('moved; ^ done');
END^

CREATE TRIGGER account_bi FOR account BEFORE INSERT AS
BEGIN
  IF (NEW.balance IS NULL) THEN NEW.balance = 0;
END ^

SET TERM ; ^

COMMIT;
