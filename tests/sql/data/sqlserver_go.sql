-- SQL Server style batches: a GO line ends each one
CREATE TABLE dbo.Item (Id int NOT NULL, Name nvarchar(50) NOT NULL);
GO
CREATE PROCEDURE dbo.AddItem @Id int, @Name nvarchar(50)
AS
BEGIN
    SET NOCOUNT ON;
    INSERT INTO dbo.Item (Id, Name) VALUES (@Id, @Name);
    -- GO inside a comment does not split
    /*
GO
    */
    SELECT 'GO' AS Word; GOTO Done;
Done:
    RETURN 0;
END
go
EXEC dbo.AddItem 1, N'First; item'
GO
