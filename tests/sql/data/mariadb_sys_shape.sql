-- Copyright notice and licence text would stand here.
--
-- Schema objects for the "sys"-like helper schema; run with the mysql client.

SET NAMES utf8;
SET @sql_log_bin = @@sql_log_bin;
SET sql_log_bin = 0;

CREATE DATABASE IF NOT EXISTS helper DEFAULT CHARACTER SET utf8mb4;
USE helper;

--- a line that begins with three hyphens; the client skips it
# SELECT 'never run'; neither is this
#PREPARE stmt FROM @str;

DROP FUNCTION IF EXISTS extract_schema;

DELIMITER $$

CREATE DEFINER='mariadb.sys'@'localhost' FUNCTION extract_schema (
        path VARCHAR(512)
    )
    RETURNS VARCHAR(64)
    COMMENT '
             Takes a path like \'/var/lib/mysql/db/t.ibd\'; returns "db".

             Example:
             mysql> SELECT extract_schema(\'/var/lib/mysql/db/t.ibd\');
            '
    SQL SECURITY INVOKER
    DETERMINISTIC
    NO SQL
BEGIN
    -- backslashes: '\\' is one character
    RETURN LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(REPLACE(path, '\\', '/'), '/', -2), '/', 1), 64);
END$$

CREATE DEFINER='mariadb.sys'@'localhost' PROCEDURE `table_exists; check` (
        IN in_db VARCHAR(64), IN in_table VARCHAR(64),
        OUT out_exists ENUM('', 'BASE TABLE', 'VIEW')
    )
    COMMENT 'Sets out_exists; "it\'s" quoted'
BEGIN
    DECLARE v_error BOOLEAN DEFAULT FALSE;
    DECLARE CONTINUE HANDLER FOR 1050 SET v_error = TRUE;
    SET out_exists = '';
    IF (EXISTS(SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = in_db AND TABLE_NAME = in_table)) THEN
        SET out_exists = 'BASE TABLE'; # a hash comment; with a quote '
    END IF;
END $$

DELIMITER ;

SET sql_log_bin = @sql_log_bin;
